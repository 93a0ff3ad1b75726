// Programs the end-to-end tests start: the X server, the editor and the
// X input tool, each with an environment and a folder of the test's own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Environment = std::map<std::string, std::string>;

// The path of an executable found on PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

class ChildProcess {
 public:
  // Starts argv[0] (a path) with exactly env, in folder; stdout goes to a
  // pipe that Output() reads when captureOutput is set.
  ChildProcess(const std::vector<std::string>& argv, const Environment& env,
               const std::string& folder, bool captureOutput = false);
  // Ends the process if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // The exit status once the process ended within timeout; -signal when a
  // signal ended it; none when it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // What the process wrote to stdout until it closed it or the time ran out.
  std::string Output(std::chrono::milliseconds timeout);
  // One line of stdout, without its end; none when the time ran out first.
  std::optional<std::string> Line(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int outputFd_ = -1;
  std::string pending_;
  std::optional<int> status_;
};

// Runs a program to its end and returns what it wrote; empty on failure.
std::string RunToEnd(const std::vector<std::string>& argv, const Environment& env);

}  // namespace e2e
