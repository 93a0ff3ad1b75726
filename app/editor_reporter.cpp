#include "app/editor_reporter.h"

#include "platform/platform.h"

std::string EditorReporter::Message(std::int16_t status, const TextString& statusText,
                                    std::uint8_t operation, const TextString& operationText) {
  std::string message;
  message.append("Btrieve Error # ")
      .append(std::to_string(status))
      .append(" - ")
      .append(statusText.View())
      .append("\r\n")
      .append("Btrieve Opcode # ")
      .append(std::to_string(operation))
      .append(" - ")
      .append(operationText.View())
      .append("\r\n");
  if (message.size() > TextString::MaxLength) message.resize(TextString::MaxLength);
  return message;
}

ReportDecision EditorReporter::ShowError(std::int16_t status, const TextString& statusText,
                                         std::uint8_t operation, const TextString& operationText,
                                         const FileNameString& /*fileName*/) {
  // The file name takes no part in the message.
  const int answer =
      platform::MessageBox(owner_, Message(status, statusText, operation, operationText), Caption,
                           platform::MB_ICONQUESTION | platform::MB_ABORTRETRYIGNORE);
  switch (answer) {
    case platform::IDABORT:
      return ReportDecision::Abort;
    case platform::IDRETRY:
      return ReportDecision::Retry;
    default:
      // Also when no box could be shown: nothing is retried on a guess.
      return ReportDecision::Ignore;
  }
}
