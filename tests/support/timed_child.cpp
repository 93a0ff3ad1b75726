/*
 * Times a child from just before its spawn until a pidfd reports its exit, and samples its memory
 * from /proc on the way. The constructor starts it and Wait collects the result; in between, the
 * peak and processor time can be read from the live process. pid_ is positive exactly while there
 * is a child not yet reaped, and the other methods test it first.
 */
#include "tests/support/timed_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/spawn_arguments.h"

namespace testsupport {
namespace {

// Takes the number after the label: "VmHWM:   5120 kB" gives 5120, as atol skips the blanks. A
// file that cannot be read, or has no such line, gives 0.
long ImagePeakOf(const std::string& status) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

TimedChild::TimedChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& folder, const std::string& outputFile, int outputFd) {
  SpawnActions actions;
  actions.Open(0, "/dev/null", O_RDONLY);
  if (outputFd >= 0) {
    actions.Dup(outputFd, 1);
    actions.Open(2, "/dev/null", O_WRONLY);
  } else {
    actions.Open(1, outputFile.empty() ? "/dev/null" : outputFile, O_WRONLY | O_CREAT | O_APPEND,
                 0600);
    // Must follow the opening of 1: standard error then shares that open file with standard
    // output.
    actions.Dup(1, 2);
  }
  const ChildSetting setting = ChildSetting::Exactly(env, folder);
  // Taken after the actions and setting are built, so that their cost is not counted.
  start_ = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (Spawn(argv, setting, actions, pid) == 0) pid_ = pid;
  // A descriptor that polls readable once the child has exited: no
  // sleeping between looks, so the end is seen when it happens.
  if (pid_ > 0) pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

TimedChild::~TimedChild() {
  if (pid_ > 0) {
    // A server given the time cleans up its socket and lock file.
    kill(pid_, SIGTERM);
    // A successful Wait has already reaped the child. Without a pidfd it returns none at once, and
    // SIGKILL follows directly.
    if (!Wait(std::chrono::seconds(5))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (pidFd_ >= 0) close(pidFd_);
}

long TimedChild::ImagePeakKiB() const {
  // After the reaping, /proc/<pid> could belong to another process, hence 0.
  return pid_ > 0 ? ImagePeakOf("/proc/" + std::to_string(pid_) + "/status") : 0;
}

double TimedChild::CpuSeconds() const {
  if (pid_ <= 0) return 0;
  // Every thread's nanoseconds on a processor, the first field of its
  // schedstat (the process's own counts its first thread only).
  double nanoseconds = 0;
  // With an error code, a task folder that cannot be opened gives an empty loop instead of an
  // exception.
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    double taken = 0;
    if (in >> taken) nanoseconds += taken;
  }
  return nanoseconds / 1e9;
}

std::optional<ChildResult> TimedChild::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0 || pidFd_ < 0) return std::nullopt;
  pollfd exited{pidFd_, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  long imagePeak = 0;
  const std::string statusFile = "/proc/" + std::to_string(pid_) + "/status";
  for (;;) {
    // Sampled before each look of up to 2 ms, because the figure is no longer there to read once
    // the process has exited.
    imagePeak = std::max(imagePeak, ImagePeakOf(statusFile));
    if (poll(&exited, 1, 2) == 1) break;
    // Checked after the poll, so even a timeout of 0 looks once for an exit.
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
  }
  // Read before wait4, so that reaping does not count as running time.
  const auto end = std::chrono::steady_clock::now();
  int status = 0;
  rusage usage{};
  // wait4 reaps the child and hands over its resource usage in one call; on Linux ru_maxrss is in
  // KiB.
  if (wait4(pid_, &status, 0, &usage) != pid_) return std::nullopt;
  pid_ = -1;
  ChildResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.seconds = std::chrono::duration<double>(end - start_).count();
  result.peakResidentKiB = usage.ru_maxrss;
  result.imagePeakKiB = imagePeak;
  return result;
}

}  // namespace testsupport
