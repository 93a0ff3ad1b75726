// A client of the test's own on a virtual X display, beside the program
// under test: the top-level windows and whose they are, the window
// manager's ping that a program answers from its event loop, the keyboard
// focus, the clipboard's owner and the screen's pixels. No input is made
// here: that goes through XTEST (XDesktop), as a person's would.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace e2e {

struct XWindow {
  std::uint32_t id = 0;
  std::string title;
  int pid = 0;  // _NET_WM_PID, 0 when the window has none
  int x = 0, y = 0, width = 0, height = 0;
  bool overrideRedirect = false;  // a popup: a menu, a tooltip
};

class XSession {
 public:
  // display is ":N".
  explicit XSession(const std::string& display);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  bool Connected() const { return connection_ != nullptr; }

  // The top-level windows shown now, bottom to top.
  std::vector<XWindow> VisibleWindows();
  std::string Id(std::uint32_t window) const { return std::to_string(window); }

  // Sends _NET_WM_PING to the window and waits for its owner's answer,
  // which comes from the owner's event loop once it has taken in what came
  // before.
  bool Ping(std::uint32_t window, std::chrono::milliseconds timeout);

  void Focus(std::uint32_t window);
  std::uint32_t FocusedWindow();

  // The clipboard selection (CLIPBOARD): owned by this client, which serves
  // nothing, until a program copies; or no owner at all.
  void OwnClipboard();
  void DropClipboard();
  bool OwnsClipboard();

  // A digest of every pixel of the screen, to tell whether anything moved.
  std::optional<std::uint64_t> ScreenDigest();

 private:
  std::uint32_t Atom(const char* name);
  std::optional<std::string> Property(std::uint32_t window, std::uint32_t property,
                                      std::uint32_t type);
  // Events are read as they come and dropped, but for the answers waited
  // for.
  void Drain();

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint32_t own_ = 0;  // an input-only window of this client
  std::uint16_t screenWidth_ = 0;
  std::uint16_t screenHeight_ = 0;
  std::uint32_t pingStamp_ = 0;
};

}  // namespace e2e
