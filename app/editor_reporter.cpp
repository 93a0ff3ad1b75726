#include "app/editor_reporter.h"

#include "platform/platform.h"
#include "status/report_message.h"

ReportDecision EditorReporter::ShowError(std::int16_t status, const TextString& statusText,
                                         std::uint8_t operation, const TextString& operationText,
                                         const FileNameString& /*fileName*/) {
  // The file name takes no part in the message.
  const int answer =
      platform::MessageBox(owner_, ReportMessage(status, statusText, operation, operationText),
                           Caption, platform::MB_ICONQUESTION | platform::MB_ABORTRETRYIGNORE);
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
