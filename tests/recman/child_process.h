// The test child (child_main.cpp), started with posix_spawn, so that no copy
// of this process's SQLite state ever runs in it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace recmantest {

class ChildProcess {
 public:
  explicit ChildProcess(const std::string& file);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Sends one command and waits up to 10 s for its line.
  std::string Ask(const std::string& command);
  void Send(const std::string& command);
  // The next line, or none when nothing came within timeoutMs.
  std::optional<std::string> ReadLine(int timeoutMs);
  void Kill();

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string pending_;
};

}  // namespace recmantest
