// An error-message file as an errfile command holds it: the core's
// operations over a file of its own, with errfile's status handling behind
// them (busy files waited for, told on a terminal; failures reported on
// standard error).
#pragma once

#include <optional>
#include <string>

#include "errorfile/error_file.h"
#include "tool/stderr_reporter.h"
#include "tool/tool_status_handler.h"

// The handling comes first, since the file reports through it from its
// first call to its closing.
struct ToolStatusHandling {
  StderrReporter reporter;
  ToolStatusHandler handler{&reporter};
};

class ToolFile : private ToolStatusHandling, public ErrorFile {
 public:
  explicit ToolFile(const std::string& path) : ErrorFile(path, handler) {}

  // Open, with a file that is not an error-message file named on standard
  // error as such (another layout, or no file of the record manager at all:
  // BTR_NOT_OUR_FILE, passed over rather than reported); other failures are
  // reported as any call's.
  bool OpenAndSay(bool readOnly);
  // Why the last OpenAndSay refused the file as not an error-message file.
  const std::optional<std::string>& Refusal() const { return refusal_; }

 private:
  std::optional<std::string> refusal_;
};
