/*
 * Starts a program with posix_spawn and waits for its end with a time limit, taking its wall time
 * and peak memory. The constructor sets up the child's descriptors, folder and clock, Wait
 * collects the exit, and the destructor ends a child still there. After a successful start, pid_
 * stays above zero until Wait has reaped the child.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {
namespace {

// The pointers lead into strings, which must outlive them unchanged. The closing null is how the
// new program finds the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& text : strings)
    pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::string& folder,
                           const std::string& outputFile, int outputFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = outputFile.empty() ? "/dev/null" : outputFile;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Given a descriptor, the child writes its output there and its errors are dropped; otherwise
  // both go to the end of the output file.
  if (outputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // The actions run in the order added, so a relative output file is opened from the parent's
  // folder, before the change.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> environment = Pointers(env);
  start_ = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environment.data()) == 0)
    pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // A descriptor that polls readable once the child has exited: no
  // sleeping between looks, so the end is seen when it happens.
  if (pid_ > 0) pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // A server given the time cleans up its socket and lock file.
    kill(pid_, SIGTERM);
    // Wait also gives none when there is no pidFd_, and then the kill follows at once.
    if (!Wait(std::chrono::seconds(5))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (pidFd_ >= 0) close(pidFd_);
}

std::optional<ChildResult> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0 || pidFd_ < 0) return std::nullopt;
  pollfd exited{pidFd_, POLLIN, 0};
  if (poll(&exited, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
  // Taken before the child is reaped, so that the reaping is not counted.
  const auto end = std::chrono::steady_clock::now();
  int status = 0;
  rusage usage{};
  if (wait4(pid_, &status, 0, &usage) != pid_) return std::nullopt;
  // Once reaped, the number may go to another process, which the destructor must not signal.
  pid_ = -1;
  ChildResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.seconds = std::chrono::duration<double>(end - start_).count();
  result.peakResidentKiB = usage.ru_maxrss;
  return result;
}

}  // namespace bench
