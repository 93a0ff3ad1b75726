/*
 * Joins the status and operation lines into one text and cuts it to what a TextString can hold.
 */
#include "status/report_message.h"

std::string ReportMessage(std::int16_t status, const TextString& statusText, std::uint8_t operation,
                          const TextString& operationText) {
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
  // Each text alone may have 255 bytes, so the limit is applied to the finished message and the
  // excess goes from its end.
  if (message.size() > TextString::MaxLength) message.resize(TextString::MaxLength);
  return message;
}
