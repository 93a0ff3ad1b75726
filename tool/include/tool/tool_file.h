// An error-message file as an errfile command holds it: the core's
// operations over a file of its own, with errfile's status handling behind
// them (busy files waited for, told on a terminal; failures reported on
// standard error).
#pragma once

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

  // Open, with a file of another layout named on standard error.
  bool OpenAndSay(bool readOnly);
};
