/*
 * Starts a program with one pipe on its standard input and another on its standard output, then
 * exchanges newline-ended lines with it. ReadLine gathers output in pending_ and cuts lines off
 * its front, so they come back in the order of arrival. Wait and WaitFor share endStatus_: once it
 * is set, the child's process number is neither signalled nor waited for again, as the system may
 * have given it to another process.
 */
#include "tests/support/line_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

int EndStatusOf(int status) {
  // Exit 3 gives 3; an end by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

LineChild::LineChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildSetting& setting, ChildEnd end)
    : end_(end) {
  // A line sent to a child that has just ended must not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  std::array<int, 2> input{};
  std::array<int, 2> output{};
  if (pipe2(input.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(output.data(), O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    throw std::runtime_error("pipe");
  }
  SpawnActions actions;
  actions.Dup(input[0], STDIN_FILENO);
  actions.Dup(output[1], STDOUT_FILENO);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const int rc = Spawn(std::move(argv), setting, actions, pid_);
  // The parent gives up the child's ends: while it held output[1], reading fromChild_ could never
  // reach the end of the output.
  close(input[0]);
  close(output[1]);
  toChild_ = input[1];
  fromChild_ = output[0];
  if (rc != 0) {
    pid_ = -1;
    // A constructor that throws gets no destructor call, so both ends are closed here.
    close(toChild_);
    close(fromChild_);
    throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(rc));
  }
}

LineChild::~LineChild() {
  if (!endStatus_ && end_ != ChildEnd::Kill) {
    if (end_ == ChildEnd::CloseInput)
      CloseInput();
    else
      kill(pid_, SIGTERM);
    WaitFor(5000);
  }
  // Sends SIGKILL only if the wait above ran out or was skipped; otherwise the status is already
  // known.
  Kill();
  CloseInput();
  if (fromChild_ >= 0) close(fromChild_);
}

void LineChild::Send(const std::string& line) {
  const std::string text = line + "\n";
  if (toChild_ < 0 || write(toChild_, text.data(), text.size()) < 0) {
    // A child already gone answers nothing; the reader sees that.
  }
}

std::optional<std::string> LineChild::ReadLine(int timeoutMs) {
  for (;;) {
    // One read may bring several lines: the first is returned now, the others by later calls
    // without reading. A tail without its newline stays in pending_.
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd ready{fromChild_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) return std::nullopt;
    std::array<char, 4096> chunk{};
    const ssize_t count = read(fromChild_, chunk.data(), chunk.size());
    if (count <= 0) return std::nullopt;
    pending_.append(chunk.data(), static_cast<std::size_t>(count));
  }
}

std::string LineChild::Ask(const std::string& command, int timeoutMs) {
  Send(command);
  return ReadLine(timeoutMs).value_or("no answer to " + command);
}

std::vector<std::string> LineChild::RemainingLines() {
  std::vector<std::string> lines;
  while (auto line = ReadLine(0))
    lines.push_back(std::move(*line));
  return lines;
}

void LineChild::CloseInput() {
  if (toChild_ >= 0) close(toChild_);
  // The -1 makes a second call, as from the destructor, do nothing: the number may by then belong
  // to another descriptor.
  toChild_ = -1;
}

int LineChild::Wait() {
  if (!endStatus_) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    endStatus_ = ended == pid_ ? EndStatusOf(status) : -1;
  }
  return *endStatus_;
}

std::optional<int> LineChild::WaitFor(int timeoutMs) {
  if (!endStatus_) endStatus_ = WaitForEnd(pid_, std::chrono::milliseconds(timeoutMs));
  return endStatus_;
}

void LineChild::Kill() {
  if (!endStatus_) kill(pid_, SIGKILL);
  Wait();
}

void SayToParent(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace testsupport
