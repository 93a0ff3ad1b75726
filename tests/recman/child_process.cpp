/*
 * Starts the test child on one file and trades lines with it; a missing answer becomes text naming
 * the command.
 */
#include "tests/recman/child_process.h"

namespace recmantest {

ChildProcess::ChildProcess(const std::string& file) : LineChild(RECMAN_TEST_CHILD, {file}) {}

ChildProcess::~ChildProcess() {
  Send("quit");
  CloseInput();
  WaitFor(5000);
}

std::string ChildProcess::Ask(const std::string& command) {
  Send(command);
  return ReadLine(10000).value_or("no answer to " + command);
}

}  // namespace recmantest
