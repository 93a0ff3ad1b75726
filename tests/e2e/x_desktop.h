// A virtual X display for one test and real X input on it: Xvfb, and
// xdotool's keyboard through the XTEST extension, as a person's keys.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/line_child.h"

namespace e2e {

class XDesktop {
 public:
  // Starts a fresh Xvfb on a display number the server picks itself.
  XDesktop();
  bool Running() const { return !display_.empty(); }
  // ":N"
  const std::string& Display() const { return display_; }

  // The visible window whose title is exactly title, once it shows.
  std::optional<std::string> WaitForWindow(const std::string& title,
                                           std::chrono::seconds timeout = std::chrono::seconds(20));
  // Whether no visible window has that title any more, within the time.
  bool WaitUntilGone(const std::string& title,
                     std::chrono::seconds timeout = std::chrono::seconds(20));
  // Gives the window the keyboard, as a click on it would.
  bool Focus(const std::string& window);

  // Key names as xdotool knows them: "Tab", "shift+Tab", "alt+f", "space".
  void Keys(const std::vector<std::string>& keys);
  void Type(const std::string& text);
  // Saves a picture of the window (ImageMagick's import).
  bool Screenshot(const std::string& window, const std::string& path);

 private:
  // Only the display: nothing of the test's own environment.
  testsupport::ChildSetting OnDisplay() const;
  std::string Tool(const std::vector<std::string>& args);

  std::unique_ptr<testsupport::LineChild> server_;
  std::string display_;
  std::string xdotool_;
};

}  // namespace e2e
