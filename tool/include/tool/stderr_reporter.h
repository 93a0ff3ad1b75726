// Reports failed record-manager calls on standard error, worded as the
// editor's box words them, and asks nobody: the status goes back to the
// command, which then ends with a failure.
#pragma once

#include "status/error_reporter.h"

class StderrReporter : public ErrorReporter {
 public:
  ReportDecision ShowError(std::int16_t status, const TextString& statusText,
                           std::uint8_t operation, const TextString& operationText,
                           const FileNameString& fileName) override;
};
