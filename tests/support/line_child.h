// A helper program of the tests in its own process, spoken to in lines:
// commands go to its standard input, answers come from its standard output.
// Started with posix_spawn: a forked copy of this process would carry its
// SQLite state and locks along. The child may end by itself or be killed at
// any moment.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/spawn_arguments.h"

namespace testsupport {

// What the destructor does first to a child that still runs; SIGKILL
// follows when it has not ended 5 s later.
enum class ChildEnd {
  Kill,        // nothing: killed at once
  CloseInput,  // its input ends, which tells it to close its files and go
  Terminate,   // SIGTERM, so that a server removes its socket and lock file
};

class LineChild {
 public:
  // program is a path; arguments follow its name. Throws std::runtime_error
  // when the program cannot be started.
  LineChild(const std::string& program, const std::vector<std::string>& arguments,
            const ChildSetting& setting = {}, ChildEnd end = ChildEnd::Kill);
  // Ends the child as chosen unless it has ended, and waits for it.
  ~LineChild();
  LineChild(const LineChild&) = delete;
  LineChild& operator=(const LineChild&) = delete;

  // One line to the child; lost without a word when the child is gone.
  void Send(const std::string& line);
  // The next line, or none when nothing came within timeoutMs or the child
  // closed its output.
  std::optional<std::string> ReadLine(int timeoutMs);
  // Sends a command and waits up to timeoutMs for its one line of answer.
  std::string Ask(const std::string& command, int timeoutMs = 10000);
  // Every line still in the pipe; call after the end.
  std::vector<std::string> RemainingLines();
  // The child reads the end of its input.
  void CloseInput();

  // Waits for the end: the exit status, or 128 + the signal.
  int Wait();
  // The same, or none while the child still runs after timeoutMs.
  std::optional<int> WaitFor(int timeoutMs);
  // SIGKILL unless the child has ended, then Wait.
  void Kill();

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  ChildEnd end_;
  std::string pending_;
  std::optional<int> endStatus_;
};

// The child's side: one line to the parent, flushed at once so that it is
// there even if the child is killed right after.
void SayToParent(const std::string& line);

}  // namespace testsupport
