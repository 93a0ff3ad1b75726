// A program whose standard output or standard error is a terminal (a new
// pseudo-terminal), as when a person runs it, while its standard input is
// a pipe that the test writes at its own pace. What the child writes to the
// terminal is read as it comes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/spawn_arguments.h"

namespace testsupport {

enum class OnTerminal { Output, Error, Both };

// Why no pseudo-terminal can be had here (a chroot without /dev/pts, a
// container without /dev/ptmx), for a test to skip with; empty when one can.
std::string WhyNoPseudoTerminal();

class TerminalChild {
 public:
  // argv[0] is a path. The stream not on the terminal goes to a pipe read
  // at the end. Throws std::runtime_error when it cannot start.
  TerminalChild(const std::vector<std::string>& argv, OnTerminal streams,
                const ChildSetting& setting = {});
  ~TerminalChild();  // kills a child still running
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  void Write(const std::string& bytes);
  void CloseInput();
  // Reads the terminal until text has come, or timeoutMs passed: whether
  // it came.
  bool WaitFor(const std::string& text, int timeoutMs);
  // Waits for the end, reading everything: the exit status (-1 on a signal).
  int Wait();

  const std::string& Terminal() const { return terminal_; }
  const std::string& Piped() const { return piped_; }

 private:
  void ReadSome(int timeoutMs);

  pid_t pid_ = -1;
  int master_ = -1;
  int input_ = -1;
  int pipe_ = -1;
  std::string terminal_;
  std::string piped_;
};

}  // namespace testsupport
