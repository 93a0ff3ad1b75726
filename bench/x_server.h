// A virtual X display (Xvfb) for the benchmarks that start the editor, and
// what they ask of it: tell when a process's top-level window is mapped
// and unmapped, type into a window as a person would (xdotool, through the
// XTEST extension), look whether a part of a window shows anything, and
// close a window the way a window manager does (WM_DELETE_WINDOW), which
// asks the program itself to close it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/virtual_display.h"

struct _XDisplay;  // Xlib's Display, kept out of this header's users

namespace bench {

class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Running() const { return display_ != nullptr; }
  // ":N"
  const std::string& Name() const { return server_.Name(); }

  // The first top-level window of pid titled title (any title when empty)
  // mapped since the last call; none when none is mapped within timeout.
  std::optional<unsigned long> WaitForMap(pid_t pid, std::chrono::milliseconds timeout,
                                          const std::string& title = "");
  bool WaitForUnmap(unsigned long window, std::chrono::milliseconds timeout);
  void RequestClose(unsigned long window);

  // Gives window the keyboard, then runs the xdotool commands that follow
  // ("key", "--delay", "40", "Tab", ..., "type", "text"); whether all ran.
  bool Input(unsigned long window, const std::vector<std::string>& commands);
  // Whether the rectangle of window shows at least some dark pixels (a text
  // drawn on a light field) within timeout.
  bool WaitForInk(unsigned long window, int x, int y, int width, int height,
                  std::chrono::milliseconds timeout);

 private:
  // Takes in every event that has come, or waits until one comes or the
  // deadline passes.
  void TakeEvents(std::chrono::steady_clock::time_point deadline);

  testsupport::VirtualDisplay server_;
  _XDisplay* display_ = nullptr;
  std::vector<unsigned long> mapped_;  // not yet handed out, oldest first
  std::set<unsigned long> unmapped_;
};

}  // namespace bench
