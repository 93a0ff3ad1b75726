// The editor's windows on the soak's display, and the ways a person has to
// see what its form holds: the windows shown and what they are, the
// controls' places, keys, typing and clicks counted as inputs, a moment in
// which the editor has taken in every input sent (the Edit menu opened and
// closed again), and each field read by selecting it all and copying it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/x_desktop.h"
#include "tests/e2e/x_session.h"

namespace reliability {

struct Place {
  int x, y;
};

// Inside the main window: below its menu bar of 20 pixels.
namespace form_places {
inline constexpr Place Number{155, 40};
inline constexpr Place Name{370, 80};
inline constexpr Place Text{370, 220};
inline constexpr Place Save{150, 399};
inline constexpr Place Load{240, 399};
inline constexpr Place Clear{330, 399};
inline constexpr Place Next{420, 399};
inline constexpr Place Prev{510, 399};
inline constexpr int MenuItemHeight = 22;
}  // namespace form_places

struct Menu {
  const char* key;  // alt+KEY opens it
  Place title;
  int itemX;
};
inline constexpr Menu FileMenu{"f", {20, 8}, 40};
inline constexpr Menu EditMenu{"e", {56, 8}, 80};
inline constexpr Menu RecordsMenu{"r", {106, 8}, 130};

// What the form shows, as the fields' copies give it (UTF-8).
struct FormText {
  std::string number, name, text;
  // As Save and Delete leave it.
  bool Reset() const { return number == "0" && name.empty() && text.empty(); }
};

// The editor's windows shown now.
struct Shown {
  std::optional<e2e::XWindow> main;
  std::optional<e2e::XWindow> box;     // the topmost message box
  std::optional<e2e::XWindow> dialog;  // File New, File Open or Find
  std::optional<e2e::XWindow> records;
  bool popup = false;  // a menu or another popup
};

class SoakDesktop {
 public:
  SoakDesktop(e2e::XDesktop& desktop, e2e::XSession& session);

  Shown Look(int pid);
  // The window of that title, waited for; none when timeout passed or a
  // message box came instead.
  std::optional<e2e::XWindow> WaitForWindow(int pid, const std::string& title,
                                            std::chrono::milliseconds timeout);
  bool WaitUntilGone(int pid, std::uint32_t window, std::chrono::milliseconds timeout);

  void Focus(const e2e::XWindow& window);
  bool Answers(const e2e::XWindow& window, std::chrono::milliseconds timeout);
  void Keys(const std::vector<std::string>& keys);
  void Type(const std::string& utf8);
  void Click(const e2e::XWindow& window, Place place, int button = 1);

  // Every input sent so far has been taken in: the editor is in none of
  // its busy pauses. False when a message box or a dialog stands in the
  // way, the main window is gone, or nothing was answered for a long while.
  bool WaitUntilIdle(int pid, std::chrono::milliseconds timeout);
  // The three fields of the form, read while no box is up.
  std::optional<FormText> ReadForm(int pid);

  long Inputs() const { return inputs_; }
  e2e::XSession& Session() { return session_; }

 private:
  std::optional<std::string> ReadField(const e2e::XWindow& main, Place place);

  e2e::XDesktop& desktop_;
  e2e::XSession& session_;
  std::string xclip_;
  long inputs_ = 0;
};

}  // namespace reliability
