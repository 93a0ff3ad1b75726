// A virtual X display for one test and real X input on it: Xvfb, and
// xdotool's keyboard through the XTEST extension, as a person's keys.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/spawn_arguments.h"
#include "tests/support/virtual_display.h"

namespace e2e {

class XDesktop {
 public:
  // Starts a fresh Xvfb on a display number the server picks itself.
  XDesktop();
  bool Running() const { return server_ && server_->Running(); }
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

  // How fast keys go and how long each step then waits for the program:
  // 80 ms between keys, 40 between typed characters and 300 after a step
  // unless told otherwise. A driver that waits for the program's answer
  // itself can go faster.
  void SetPace(int keyDelayMs, int typeDelayMs, std::chrono::milliseconds settle);

  // Key names as xdotool knows them: "Tab", "shift+Tab", "alt+f", "space".
  void Keys(const std::vector<std::string>& keys);
  void Type(const std::string& text);
  // Saves a picture of the window (ImageMagick's import).
  bool Screenshot(const std::string& window, const std::string& path);
  // The same of the whole screen.
  bool ScreenshotOfScreen(const std::string& path);
  // How much the picture's pixels differ from one another (ImageMagick's
  // standard deviation, 0 to 1); 0 for a window nobody drew, or none at all.
  double Variety(const std::string& picture);

  // A click of button (1 left, 2 middle) at x, y inside the window.
  void Click(const std::string& window, int x, int y, int button);
  // Takes the window off the screen and puts it back: the server forgets
  // its pixels, and only the program can draw them again.
  void Uncover(const std::string& window);
  // Runs a program with the display's environment, waiting for its end.
  int Run(const std::vector<std::string>& argv, const std::string& input = "");

 private:
  // Only the display: nothing of the test's own environment.
  testsupport::ChildSetting OnDisplay() const;
  std::string Tool(const std::vector<std::string>& args);

  std::unique_ptr<testsupport::VirtualDisplay> server_;
  std::string display_;
  std::string xdotool_;
  int keyDelayMs_ = 80;
  int typeDelayMs_ = 40;
  std::chrono::milliseconds settle_{300};
};

}  // namespace e2e
