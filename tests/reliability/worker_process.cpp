#include "tests/reliability/worker_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <stdexcept>

extern char** environ;

namespace reliability {

WorkerProcess::WorkerProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment,
                             const std::string& otherProgram) {
  std::signal(SIGPIPE, SIG_IGN);
  std::array<int, 2> input{};
  std::array<int, 2> output{};
  if (pipe2(input.data(), O_CLOEXEC) != 0 || pipe2(output.data(), O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  std::string program = otherProgram.empty() ? RELIABILITY_WORKER : otherProgram;
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e)
    variables.emplace_back(*e);
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& v : variables)
    envp.push_back(v.data());
  envp.push_back(nullptr);
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(output[1]);
  toWorker_ = input[1];
  fromWorker_ = output[0];
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("posix_spawn " + program);
  }
}

WorkerProcess::~WorkerProcess() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    Wait();
  }
  if (toWorker_ >= 0) close(toWorker_);
  if (fromWorker_ >= 0) close(fromWorker_);
}

std::optional<std::string> WorkerProcess::ReadLine(int timeoutMs) {
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd ready{fromWorker_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) return std::nullopt;
    std::array<char, 4096> chunk{};
    const ssize_t count = read(fromWorker_, chunk.data(), chunk.size());
    if (count <= 0) return std::nullopt;
    pending_.append(chunk.data(), static_cast<std::size_t>(count));
  }
}

void WorkerProcess::Send(const std::string& line) {
  const std::string text = line + "\n";
  if (write(toWorker_, text.data(), text.size()) < 0) {
    // A worker already gone answers nothing; the reader sees that.
  }
}

void WorkerProcess::Kill() {
  if (pid_ > 0 && !ended_) kill(pid_, SIGKILL);
  Wait();
}

int WorkerProcess::Wait() {
  if (ended_ || pid_ <= 0) return endStatus_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
  }
  ended_ = true;
  endStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return endStatus_;
}

std::vector<std::string> WorkerProcess::RemainingLines() {
  std::vector<std::string> lines;
  while (auto line = ReadLine(0))
    lines.push_back(std::move(*line));
  return lines;
}

}  // namespace reliability
