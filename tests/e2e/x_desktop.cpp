/*
 * Drives programs on a private X server by running one xdotool process per action, with nothing
 * but DISPLAY in its environment. Windows are passed around as the id text xdotool prints, so an
 * id from WaitForWindow can go straight into Focus, Click or Screenshot. Keys and Type name no
 * window: their input lands wherever the keyboard focus is, so Focus has to come first. Waiting is
 * done by polling against a deadline, and input steps end with the settle_ pause.
 */
#include "tests/e2e/x_desktop.h"

#include <stdexcept>
#include <thread>

#include "tests/support/run_program.h"

namespace e2e {
namespace {

constexpr auto Poll = std::chrono::milliseconds(100);

// Only the end is cut: "41\n" becomes "41", while line breaks between several ids stay for
// WaitForWindow to split.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

XDesktop::XDesktop() : xdotool_(testsupport::FindOnPath("xdotool")) {
  // Without xdotool there is no input to make: no display either.
  if (xdotool_.empty()) return;
  server_ = std::make_unique<testsupport::VirtualDisplay>();
  display_ = server_->Name();
}

testsupport::ChildSetting XDesktop::OnDisplay() const {
  return testsupport::ChildSetting::Exactly({"DISPLAY=" + display_});
}

// The exit status is dropped, so a failed command shows up only as whatever it printed, often an
// empty string.
std::string XDesktop::Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{xdotool_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Trimmed(testsupport::RunProgram(argv, "", OnDisplay()).out);
}

std::optional<std::string> XDesktop::WaitForWindow(const std::string& title,
                                                   std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // xdotool takes the name as a regular expression; without the anchors, "Import" would also
    // match "Import Records".
    const std::string found = Tool({"search", "--onlyvisible", "--name", "^" + title + "$"});
    if (!found.empty()) {
      std::this_thread::sleep_for(settle_);
      // Several matches come one per line; the first is taken.
      return found.substr(0, found.find('\n'));
    }
    std::this_thread::sleep_for(Poll);
  }
  return std::nullopt;
}

bool XDesktop::WaitUntilGone(const std::string& title, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Tool({"search", "--onlyvisible", "--name", "^" + title + "$"}).empty()) return true;
    std::this_thread::sleep_for(Poll);
  }
  return false;
}

bool XDesktop::Focus(const std::string& window) {
  // No window manager runs here to hand the focus over.
  Tool({"windowfocus", window});
  // The request alone proves nothing, so the focus is read back until it names this window.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Tool({"getwindowfocus"}) == window) {
      std::this_thread::sleep_for(settle_);
      return true;
    }
    std::this_thread::sleep_for(Poll);
  }
  return false;
}

void XDesktop::SetPace(int keyDelayMs, int typeDelayMs, std::chrono::milliseconds settle) {
  keyDelayMs_ = keyDelayMs;
  typeDelayMs_ = typeDelayMs;
  settle_ = settle;
}

void XDesktop::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"key", "--delay", std::to_string(keyDelayMs_)};
  args.insert(args.end(), keys.begin(), keys.end());
  Tool(args);
  std::this_thread::sleep_for(settle_);
}

void XDesktop::Type(const std::string& text) {
  // The "--" ends the options, so text such as "-5" is typed, not parsed.
  Tool({"type", "--delay", std::to_string(typeDelayMs_), "--", text});
  std::this_thread::sleep_for(settle_);
}

bool XDesktop::Screenshot(const std::string& window, const std::string& path) {
  const std::string import = testsupport::FindOnPath("import");
  if (import.empty()) return false;
  return testsupport::RunProgram({import, "-window", window, path}, "", OnDisplay()).exitStatus ==
         0;
}

bool XDesktop::ScreenshotOfScreen(const std::string& path) {
  return Screenshot("root", path);
}

double XDesktop::Variety(const std::string& picture) {
  const std::string convert = testsupport::FindOnPath("convert");
  if (convert.empty()) return 0;
  // Gray leaves one channel, so a single number is printed.
  const testsupport::ProgramResult result = testsupport::RunProgram(
      {convert, picture, "-colorspace", "Gray", "-format", "%[fx:standard_deviation]", "info:"});
  if (result.exitStatus != 0) return 0;
  try {
    // stod throws when the output holds no number, which then counts as 0.
    return std::stod(result.out);
  } catch (const std::exception&) {
    return 0;
  }
}

void XDesktop::Click(const std::string& window, int x, int y, int button) {
  Tool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
        std::to_string(button)});
  std::this_thread::sleep_for(settle_);
}

void XDesktop::Uncover(const std::string& window) {
  // Each --sync waits for the change to take effect, so the map cannot overtake the unmap.
  Tool({"windowunmap", "--sync", window});
  Tool({"windowmap", "--sync", window});
  std::this_thread::sleep_for(settle_);
}

int XDesktop::Run(const std::vector<std::string>& argv, const std::string& input) {
  return testsupport::RunProgram(argv, input, OnDisplay()).exitStatus;
}

}  // namespace e2e
