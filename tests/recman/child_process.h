// The test child (child_main.cpp) in its own process: one command a line,
// one answer a line.
#pragma once

#include <string>

#include "tests/support/line_child.h"

namespace recmantest {

class ChildProcess : public testsupport::LineChild {
 public:
  explicit ChildProcess(const std::string& file);
  // Asks the child to quit and gives it 5 s to close its files.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Sends one command and waits up to 10 s for its line.
  std::string Ask(const std::string& command);
};

}  // namespace recmantest
