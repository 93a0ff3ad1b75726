// A reliability worker (worker_main.cpp) in its own process, started with
// posix_spawn: a forked copy of this process would carry its SQLite state
// and locks along. Lines come back over a pipe; the worker may be killed at
// any moment or end by itself.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace reliability {

class WorkerProcess {
 public:
  // arguments follow the program name; environment entries are NAME=value
  // added to this process's own. The program is the reliability worker
  // unless another is named.
  explicit WorkerProcess(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         const std::string& program = "");
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  // The next line, or none when nothing came within timeoutMs or the worker
  // closed its output.
  std::optional<std::string> ReadLine(int timeoutMs);
  void Send(const std::string& line);
  void Kill();
  // Waits for the end: the exit status, or 128 + the signal.
  int Wait();
  // Every line still in the pipe; call after the end.
  std::vector<std::string> RemainingLines();

 private:
  pid_t pid_ = -1;
  int toWorker_ = -1;
  int fromWorker_ = -1;
  std::string pending_;
  bool ended_ = false;
  int endStatus_ = -1;
};

}  // namespace reliability
