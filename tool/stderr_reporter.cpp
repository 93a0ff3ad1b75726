/*
 * Prints the file name on the first line and the worded failure below it, then answers Ignore
 * without waiting for a choice.
 */
#include "tool/stderr_reporter.h"

#include <cstdio>
#include <string>

#include "status/report_message.h"

ReportDecision StderrReporter::ShowError(std::int16_t status, const TextString& statusText,
                                         std::uint8_t operation, const TextString& operationText,
                                         const FileNameString& fileName) {
  std::string message = ReportMessage(status, statusText, operation, operationText);
  // A terminal wants plain line ends.
  std::string lines;
  for (char c : message) {
    if (c != '\r') lines += c;
  }
  // The length bounds the name, so printing does not rely on a closing zero byte.
  std::fprintf(stderr, "errfile: %.*s\n%s", static_cast<int>(fileName.Length()),
               fileName.View().data(), lines.c_str());
  return ReportDecision::Ignore;
}
