/*
 * Starts a child with three pipes on its standard streams, exchanges data with it in a poll loop
 * until both output pipes have ended, then reaps it and translates its status. The ends of those
 * pipes are owned by Pipe objects, so a throw on the way closes them too. The other functions
 * build the argv for such a run: a path from the environment, a path from PATH, or a command
 * wrapped to run as another user.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/spawn_arguments.h"

namespace testsupport {
namespace {

// fds[0] is the read end and fds[1] the write end; -1 marks an end already closed. O_CLOEXEC keeps
// the parent's ends out of the child, which would otherwise hold its own input open and never see
// it end.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  void CloseEnd(int i) {
    // Setting -1 keeps the destructor from closing the number again after another open has reused
    // it.
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
};

}  // namespace

std::string BuiltProgram(const std::string& name) {
  const char* bin = std::getenv("VELLUMCRAFT_BIN");
  if (bin == nullptr) throw std::runtime_error("VELLUMCRAFT_BIN is not set");
  return std::string(bin) + "/" + name;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // The first match wins: with PATH=/usr/bin:/bin, /usr/bin/name is tried before /bin/name.
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

std::vector<std::string> AsUser(unsigned user, unsigned group, std::vector<std::string> argv) {
  const std::string setpriv = FindOnPath("setpriv");
  if (setpriv.empty()) return {};
  // The "--" ends setpriv's own options, so that a dash argument in argv reaches the wrapped
  // program.
  std::vector<std::string> as{setpriv, "--reuid=" + std::to_string(user),
                              "--regid=" + std::to_string(group), "--clear-groups", "--"};
  as.insert(as.end(), std::make_move_iterator(argv.begin()), std::make_move_iterator(argv.end()));
  return as;
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                         const ChildSetting& setting) {
  // A child that stops reading early must not end the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe in, out, err;
  SpawnActions actions;
  actions.Dup(in.fds[0], STDIN_FILENO);
  actions.Dup(out.fds[1], STDOUT_FILENO);
  actions.Dup(err.fds[1], STDERR_FILENO);
  pid_t child = 0;
  if (const int spawned = Spawn(argv, setting, actions, child); spawned != 0)
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
  // The child has its own copies now. While this process kept a write end of out or err open, read
  // would never report the end and the loop would not finish.
  in.CloseEnd(0);
  out.CloseEnd(1);
  err.CloseEnd(1);

  ProgramResult result;
  std::size_t written = 0;
  if (input.empty()) in.CloseEnd(1);
  // The set is rebuilt each round from the ends still open. Both outputs are watched together, so
  // a child that fills one pipe is not left stuck while the other is read.
  while (out.fds[0] >= 0 || err.fds[0] >= 0) {
    std::vector<pollfd> fds;
    if (out.fds[0] >= 0) fds.push_back({out.fds[0], POLLIN, 0});
    if (err.fds[0] >= 0) fds.push_back({err.fds[0], POLLIN, 0});
    if (in.fds[1] >= 0) fds.push_back({in.fds[1], POLLOUT, 0});
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in.fds[1]) {
        const ssize_t n = write(p.fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // A failed write, such as EPIPE from a child that stopped reading, ends the input without
        // failing the run.
        if (n < 0 || written == input.size()) in.CloseEnd(1);
        continue;
      }
      char buffer[65536];
      const ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n <= 0) {
        (p.fd == out.fds[0] ? out : err).CloseEnd(0);
      } else {
        (p.fd == out.fds[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit 3 gives exitStatus 3 and signal 0; death by SIGKILL leaves exitStatus at -1 and sets
  // signal to 9.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace testsupport
