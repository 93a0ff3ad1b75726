/*
 * Follows the windows of a virtual X display over one Xlib connection. TakeEvents is the only
 * reader of that connection's events: it sorts them into mapped_ and unmapped_, and WaitForMap and
 * WaitForUnmap look there first and call it until their deadline passes. Input goes through a
 * separate xdotool process, while WaitForInk polls pixels and RequestClose sends an event, both
 * over display_. These last two need Running() to be true.
 */
#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/support/timed_child.h"

namespace bench {
namespace {

using testsupport::ChildResult;
using testsupport::TimedChild;

std::optional<pid_t> WindowPid(Display* display, Window window) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  std::optional<pid_t> pid;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &value) == Success &&
      value != nullptr && format == 32 && count == 1) {
    // Xlib hands out format 32 items as longs, 8 bytes each on 64-bit Linux, not 4. The bytes are
    // copied since value is only a char pointer.
    unsigned long number = 0;
    static_assert(sizeof number == sizeof(long));
    std::copy_n(value, sizeof number, reinterpret_cast<unsigned char*>(&number));
    pid = static_cast<pid_t>(number);
  }
  // Outside the test above, so that a property of the wrong format or count is freed as well.
  if (value != nullptr) XFree(value);
  return pid;
}

// A window may be gone by the time it is looked at; the look finds nothing,
// which is no reason to end the program (Xlib's default).
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

std::string WindowTitle(Display* display, Window window) {
  const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  std::string title;
  // The length counts 32-bit units: at most 256 * 4 = 1024 bytes of the title are read.
  if (XGetWindowProperty(display, window, nameAtom, 0, 256, False, AnyPropertyType, &type, &format,
                         &count, &after, &value) == Success &&
      value != nullptr && format == 8)
    title.assign(reinterpret_cast<const char*>(value), count);
  if (value != nullptr) XFree(value);
  return title;
}

}  // namespace

XServer::XServer() {
  if (!server_.Running()) return;
  display_ = XOpenDisplay(server_.Name().c_str());
  if (display_ == nullptr) return;
  // Xlib keeps one handler for the whole process, not one for each connection.
  XSetErrorHandler(IgnoreError);
  // The root window reports the mapping and unmapping of its direct children, which are the
  // top-level windows.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // Waits until the server has handled the selection, so that a program started after this cannot
  // map a window unnoticed. False keeps events already queued.
  XSync(display_, False);
}

XServer::~XServer() {
  // Runs before server_ is destroyed, so the connection closes while its server object still
  // exists.
  if (display_ != nullptr) XCloseDisplay(display_);
}

void XServer::TakeEvents(std::chrono::steady_clock::time_point deadline) {
  // Events Xlib has already read no longer make the socket readable, so the queue is asked before
  // poll.
  if (XPending(display_) == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd readable{ConnectionNumber(display_), POLLIN, 0};
    poll(&readable, 1, static_cast<int>(left.count()));
  }
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify) {
      mapped_.push_back(event.xmap.window);
      // A window shown again must be unmapped anew before WaitForUnmap reports it.
      unmapped_.erase(event.xmap.window);
    } else if (event.type == UnmapNotify) {
      unmapped_.insert(event.xunmap.window);
    }
  }
}

std::optional<unsigned long> XServer::WaitForMap(pid_t pid, std::chrono::milliseconds timeout,
                                                 const std::string& title) {
  if (display_ == nullptr) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (auto window = mapped_.begin(); window != mapped_.end(); ++window) {
      // A window without a pid property is passed over too, but stays in the list and is asked
      // again next round.
      if (WindowPid(display_, *window) != pid) continue;
      if (!title.empty() && WindowTitle(display_, *window) != title) continue;
      const unsigned long found = *window;
      // Older windows that did not match go too: with A, B, C mapped and B found, only C remains.
      mapped_.erase(mapped_.begin(), window + 1);
      return found;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    TakeEvents(deadline);
  }
}

bool XServer::WaitForUnmap(unsigned long window, std::chrono::milliseconds timeout) {
  if (display_ == nullptr) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The entry is not removed, so an unmap that came before the call counts.
  while (unmapped_.count(window) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    TakeEvents(deadline);
  }
  return true;
}

bool XServer::Input(unsigned long window, const std::vector<std::string>& commands) {
  // A moment after the focus and after the input, for the program to take
  // in what it was sent: no window manager stands between, and a key that
  // comes while the program still holds a dialog open is lost.
  constexpr auto Settle = std::chrono::milliseconds(300);
  // One xdotool run does it all in order: focus, wait until the focus is there, pause, then the
  // caller's commands.
  std::vector<std::string> argv{"/usr/bin/xdotool",     "windowfocus", "--sync",
                                std::to_string(window), "sleep",       "0.3"};
  argv.insert(argv.end(), commands.begin(), commands.end());
  TimedChild tool(argv, {"DISPLAY=" + server_.Name()}, "/");
  const std::optional<ChildResult> done = tool.Wait(std::chrono::seconds(30));
  std::this_thread::sleep_for(Settle);
  return done && done->exitStatus == 0;
}

bool XServer::WaitForInk(unsigned long window, int x, int y, int width, int height,
                         std::chrono::milliseconds timeout) {
  // Enough dark pixels for a few words, more than a caret or a frame has.
  constexpr int InkPixels = 300;
  constexpr unsigned long Dark = 3 * 100;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Null when, for instance, the window is not viewable or the rectangle reaches outside it; ink
    // then stays 0 and the next round tries again.
    XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    int ink = 0;
    if (image != nullptr) {
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
          const unsigned long pixel = XGetPixel(image, column, row);
          // Dark means an average below 100 a channel: 0x404040 sums to 192 and counts, 0x808080
          // sums to 384 and does not.
          if (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < Dark) ++ink;
        }
      }
      XDestroyImage(image);
    }
    if (ink >= InkPixels) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void XServer::RequestClose(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty mask the event goes to the client that created the window, whatever events it
  // selected.
  XSendEvent(display_, window, False, NoEventMask, &event);
  // Without this the request could wait in Xlib's output buffer until a later call.
  XFlush(display_);
}

}  // namespace bench
