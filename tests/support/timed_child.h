// A program run as a child process for its wall time and peak memory: from
// just before the spawn to the moment it has exited, and the peak resident
// size the kernel counted for it (wait4).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ChildResult {
  int exitStatus = -1;  // -1 when a signal ended it or it never ran
  double seconds = 0;
  long peakResidentKiB = 0;
  // The peak of the program's own image (VmHWM), sampled every few
  // milliseconds until its exit: wait4's peak also counts the memory of
  // this process that the spawn started from.
  long imagePeakKiB = 0;
};

class TimedChild {
 public:
  // argv[0] is a path. env is the whole environment; folder the working
  // directory. Standard output goes to outputFd when one is given (and
  // standard error nowhere), else both to outputFile (appended), else
  // nowhere.
  TimedChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& folder, const std::string& outputFile = "", int outputFd = -1);
  // Ends the child if it is still running: asked first, then killed.
  ~TimedChild();
  TimedChild(const TimedChild&) = delete;
  TimedChild& operator=(const TimedChild&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The peak of the running program's image so far (VmHWM); 0 once it has
  // been waited for.
  long ImagePeakKiB() const;
  // The processor time the running program has taken so far, user and
  // system; 0 once it has been waited for.
  double CpuSeconds() const;
  // The result once the child exits within timeout; none, and the child
  // killed, when it does not.
  std::optional<ChildResult> Wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int pidFd_ = -1;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace testsupport
