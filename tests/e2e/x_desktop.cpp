#include "tests/e2e/x_desktop.h"

#include <thread>

namespace e2e {
namespace {

constexpr auto Poll = std::chrono::milliseconds(100);
// Lets the program take in what it was sent before the next step.
constexpr auto Settle = std::chrono::milliseconds(300);

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

XDesktop::XDesktop() : xdotool_(FindOnPath("xdotool")) {
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty() || xdotool_.empty()) return;
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{xvfb, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten",
                               "tcp"},
      Environment{{"PATH", "/usr/bin:/bin"}}, "", true);
  const std::optional<std::string> number = server_->Line(std::chrono::seconds(20));
  if (number && !number->empty()) display_ = ":" + *number;
}

std::string XDesktop::Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{xdotool_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Trimmed(RunToEnd(argv, {{"DISPLAY", display_}}));
}

std::optional<std::string> XDesktop::WaitForWindow(const std::string& title,
                                                   std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string found = Tool({"search", "--onlyvisible", "--name", "^" + title + "$"});
    if (!found.empty()) {
      std::this_thread::sleep_for(Settle);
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Tool({"getwindowfocus"}) == window) {
      std::this_thread::sleep_for(Settle);
      return true;
    }
    std::this_thread::sleep_for(Poll);
  }
  return false;
}

void XDesktop::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"key", "--delay", "80"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tool(args);
  std::this_thread::sleep_for(Settle);
}

void XDesktop::Type(const std::string& text) {
  Tool({"type", "--delay", "40", text});
  std::this_thread::sleep_for(Settle);
}

bool XDesktop::Screenshot(const std::string& window, const std::string& path) {
  const std::string import = FindOnPath("import");
  if (import.empty()) return false;
  ChildProcess shot({import, "-window", window, path}, {{"DISPLAY", display_}}, "");
  return shot.Wait(std::chrono::seconds(30)) == 0;
}

}  // namespace e2e
