/*
 * Starts a program with posix_spawn, reads its standard output through a pipe if asked to, and
 * collects its exit status, each wait bounded by a timeout. The constructor sets pid_ only when
 * the start succeeded, and Wait records status_ once the child is reaped; the destructor relies on
 * both to decide whether a child is left to stop. Output and Line draw on the same pipe, but what
 * Line has read ahead stays in pending_, which Output does not return.
 */
#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace e2e {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& env,
                           const std::string& folder, bool captureOutput) {
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // All entries are built before any pointer is taken, since a growing vector moves its strings.
  // The pointers must stay valid until posix_spawn returns.
  std::vector<std::string> entries;
  for (const auto& [name, value] : env)
    entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : entries)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With O_CLOEXEC the child keeps neither pipe end, only the copy on its standard output, because
  // dup2 clears the flag on the copy.
  if (captureOutput && pipe2(pipeFds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    outputFd_ = pipeFds[0];
  }
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed, or reading would never see the end of the output.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
}

ChildProcess::~ChildProcess() {
  // A reaped pid may already belong to another process, so it is not signalled.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGTERM);
    if (!Wait(std::chrono::seconds(5))) {
      kill(pid_, SIGKILL);
      Wait(std::chrono::seconds(5));
    }
  }
  if (outputFd_ >= 0) close(outputFd_);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // Exit code 3 gives 3; death by SIGKILL gives -9.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
      return status_;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// Reads what is there within the time left; false at the end or timeout.
bool ReadSome(int fd, std::string& into, std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // A negative time would make poll wait forever.
  if (left.count() <= 0) return false;
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

std::string ChildProcess::Output(std::chrono::milliseconds timeout) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (outputFd_ >= 0 && ReadSome(outputFd_, output, deadline)) {
  }
  return output;
}

std::optional<std::string> ChildProcess::Line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (outputFd_ >= 0) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    if (!ReadSome(outputFd_, pending_, deadline)) break;
  }
  // A last line without a newline stays in pending_ and is not returned.
  return std::nullopt;
}

std::string RunToEnd(const std::vector<std::string>& argv, const Environment& env) {
  ChildProcess child(argv, env, {}, true);
  if (!child.Started()) return {};
  // The output is read before waiting, since a child blocked on a full pipe would not exit.
  std::string output = child.Output(std::chrono::seconds(30));
  child.Wait(std::chrono::seconds(5));
  return output;
}

}  // namespace e2e
