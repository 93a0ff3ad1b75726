/*
 * Runs a child with one or both output streams on the slave side of a new pseudo-terminal and
 * gathers what it writes through the master. Input goes through a pipe, and an output stream kept
 * off the terminal goes through a second one. ReadSome is the one place that reads: WaitFor calls
 * it until a text appears, Wait calls it to drain what is left after the child's end. A descriptor
 * of -1 means closed throughout, and the loops rely on that.
 */
#include "tests/support/terminal_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

// Walks the same steps as the constructor, opening the slave as well, and returns the first
// failure as text instead of throwing.
std::string WhyNoPseudoTerminal() {
  // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return std::string("no pseudo-terminal: /dev/ptmx: ") + std::strerror(errno);
  std::string why;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    why = std::string("no pseudo-terminal: ") + std::strerror(errno);
  } else {
    // The master can open where the slave's /dev/pts is not mounted.
    const std::string slave = ptsname(master);
    const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      why = "no pseudo-terminal: " + slave + ": " + std::strerror(errno);
    else
      close(fd);
  }
  close(master);
  return why;
}

TerminalChild::TerminalChild(const std::vector<std::string>& argv, OnTerminal streams,
                             const ChildSetting& setting) {
  std::signal(SIGPIPE, SIG_IGN);
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The slave cannot be opened until grantpt and unlockpt have succeeded on the master.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  const std::string slave = ptsname(master_);
  int input[2] = {-1, -1};
  int piped[2] = {-1, -1};
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(piped, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  SpawnActions actions;
  actions.Dup(input[0], STDIN_FILENO);
  // Output puts stdout on the terminal and stderr on the pipe, Error the reverse. With Both,
  // nobody holds the pipe's write end after the spawn, so pipe_ reports its end at once and is
  // closed by the first read.
  const bool output = streams != OnTerminal::Error;
  const bool error = streams != OnTerminal::Output;
  if (output) actions.Open(STDOUT_FILENO, slave, O_RDWR | O_NOCTTY);
  if (error) actions.Open(STDERR_FILENO, slave, O_RDWR | O_NOCTTY);
  if (!output) actions.Dup(piped[1], STDOUT_FILENO);
  if (!error) actions.Dup(piped[1], STDERR_FILENO);
  const int rc = Spawn(argv, setting, actions, pid_);
  // These are the child's ends. Keeping piped[1] open here would hide the end of the pipe from
  // ReadSome.
  close(input[0]);
  close(piped[1]);
  input_ = input[1];
  pipe_ = piped[0];
  if (rc != 0) {
    // No child exists after a failed spawn, so pid_ must not hold a number that could be signalled
    // or waited for.
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
}

TerminalChild::~TerminalChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseIfOpen(master_);
  CloseIfOpen(input_);
  CloseIfOpen(pipe_);
}

void TerminalChild::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (input_ >= 0 && done < bytes.size()) {
    const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, a child that has gone shows up here as a failed write, and the rest of
    // the bytes is dropped.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void TerminalChild::CloseInput() {
  CloseIfOpen(input_);
}

void TerminalChild::ReadSome(int timeoutMs) {
  // poll skips negative descriptors, so a closed side can stay in the array.
  pollfd fds[2] = {{master_, POLLIN, 0}, {pipe_, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) <= 0) return;
  char buffer[4096];
  for (pollfd& p : fds) {
    if (p.fd < 0 || p.revents == 0) continue;
    const ssize_t n = read(p.fd, buffer, sizeof buffer);
    // The terminal answers EIO once the child has closed its side.
    if (n <= 0) {
      CloseIfOpen(p.fd == master_ ? master_ : pipe_);
      continue;
    }
    (p.fd == master_ ? terminal_ : piped_).append(buffer, static_cast<std::size_t>(n));
  }
}

bool TerminalChild::WaitFor(const std::string& text, int timeoutMs) {
  // One deadline for the whole wait: output that trickles in without the text does not extend it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The search covers everything collected so far, so text that arrived before the call counts,
  // even with a timeout of 0.
  while (terminal_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || (master_ < 0 && pipe_ < 0)) return false;
    ReadSome(static_cast<int>(left.count()));
  }
  return true;
}

int TerminalChild::Wait() {
  // A child that reads until its input ends could otherwise never exit, and waitpid would block.
  CloseInput();
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // The child is reaped and its number may be reused; the destructor must not kill it.
  pid_ = -1;
  // What is left in the terminal and the pipe, without blocking.
  while (master_ >= 0 || pipe_ >= 0) {
    // A round that adds no bytes within 100 ms ends the draining, even if a side is still open.
    const std::size_t before = terminal_.size() + piped_.size();
    ReadSome(100);
    if (terminal_.size() + piped_.size() == before) break;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
