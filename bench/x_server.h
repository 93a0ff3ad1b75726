// A virtual X display (Xvfb) for the start-up benchmarks, and the two
// things they ask of it: tell when a process's top-level window is mapped,
// and close that window the way a window manager does (WM_DELETE_WINDOW),
// which asks the program itself to close it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

struct _XDisplay;  // Xlib's Display, kept out of this header's users

namespace bench {

class TimedChild;

class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Running() const { return display_ != nullptr; }
  // ":N"
  const std::string& Name() const { return name_; }

  // The first top-level window of pid mapped since the last call; none
  // when none is mapped within timeout.
  std::optional<unsigned long> WaitForMap(pid_t pid, std::chrono::milliseconds timeout);
  void RequestClose(unsigned long window);

 private:
  std::unique_ptr<TimedChild> server_;
  std::string name_;
  _XDisplay* display_ = nullptr;
};

}  // namespace bench
