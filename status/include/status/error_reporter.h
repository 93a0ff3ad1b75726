// ErrorReporter: how the status handling asks the user about a failed
// record-manager call. The status handling knows nothing of windows; the
// editor derives its reporter from this.
#pragma once

#include <cstdint>

#include "status/counted_string.h"

// The user's answer to a report. Any other value counts as Ignore.
enum class ReportDecision : std::uint8_t { Abort = 0, Ignore = 1, Retry = 2 };

class ErrorReporter {
 public:
  ErrorReporter() = default;
  ErrorReporter(const ErrorReporter&) = delete;
  ErrorReporter& operator=(const ErrorReporter&) = delete;

  // Shows the failed call and returns only once the user has decided.
  virtual ReportDecision ShowError(std::int16_t status, const TextString& statusText,
                                   std::uint8_t operation, const TextString& operationText,
                                   const FileNameString& fileName) = 0;
  virtual ~ErrorReporter() = default;
};
