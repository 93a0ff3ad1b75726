/*
 * Starts Xvfb with a pipe as its standard output and waits for the display number it writes there.
 * The name is set when a full line has arrived, and Running depends on that alone.
 */
#include "tests/support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "tests/support/run_program.h"

namespace testsupport {
namespace {

// The display number Xvfb writes once it listens, or "" after the timeout.
std::string ReadDisplayNumber(int fd, std::chrono::milliseconds timeout) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The number may come in pieces, such as "1" and then "2\n", so reading goes on until the
  // newline.
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) != 1) return "";
    char buffer[32];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // The server closed its output before finishing a line.
    if (got <= 0) return "";
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  const std::string xvfb = FindOnPath("Xvfb");
  int pipeFds[2];
  if (xvfb.empty() || pipe2(pipeFds, O_CLOEXEC) != 0) return;
  // Xvfb picks a free display and writes its number to the pipe.
  server_ = std::make_unique<TimedChild>(
      std::vector<std::string>{xvfb, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten",
                               "tcp"},
      std::vector<std::string>{"PATH=/usr/bin:/bin"}, "", "", pipeFds[1]);
  // With our copy of the write end closed, a server that dies early shows as end of file instead
  // of costing the full 20 s.
  close(pipeFds[1]);
  const std::string number =
      server_->Started() ? ReadDisplayNumber(pipeFds[0], std::chrono::seconds(20)) : "";
  close(pipeFds[0]);
  // A line of "99" becomes the name ":99".
  if (!number.empty()) name_ = ":" + number;
}

}  // namespace testsupport
