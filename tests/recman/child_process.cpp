#include "tests/recman/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace recmantest {

ChildProcess::ChildProcess(const std::string& file) {
  std::array<int, 2> input{};
  std::array<int, 2> output{};
  if (pipe2(input.data(), O_CLOEXEC) != 0 || pipe2(output.data(), O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  std::string program = RECMAN_TEST_CHILD;
  std::string argument = file;
  std::vector<char*> argv{program.data(), argument.data(), nullptr};
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(output[1]);
  toChild_ = input[1];
  fromChild_ = output[0];
  if (rc != 0) throw std::runtime_error("posix_spawn " + program);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    Send("quit");
    close(toChild_);
    toChild_ = -1;
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      usleep(10000);
    Kill();
  }
  if (toChild_ >= 0) close(toChild_);
  close(fromChild_);
}

void ChildProcess::Send(const std::string& command) {
  const std::string line = command + "\n";
  if (write(toChild_, line.data(), line.size()) < 0) {
    // A child already gone answers nothing; Ask reports that.
  }
}

std::optional<std::string> ChildProcess::ReadLine(int timeoutMs) {
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd ready{fromChild_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) return std::nullopt;
    std::array<char, 256> chunk{};
    const ssize_t count = read(fromChild_, chunk.data(), chunk.size());
    if (count <= 0) return std::nullopt;
    pending_.append(chunk.data(), static_cast<std::size_t>(count));
  }
}

std::string ChildProcess::Ask(const std::string& command) {
  Send(command);
  return ReadLine(10000).value_or("no answer to " + command);
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace recmantest
