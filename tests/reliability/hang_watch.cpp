/*
 * Decides from a second thread whether a window still lives. Run pings the window and compares
 * digests of the screen in turns, and either an answer or a change counts as a sign of life. The
 * two threads share only atomics: Watch hands the window in, the verdict and the longest silence
 * come out.
 */
#include "tests/reliability/hang_watch.h"

#include <optional>

#include "tests/e2e/x_session.h"

namespace reliability {

using namespace std::chrono_literals;

// The thread starts here already, which works because thread_ is declared last: the atomics that
// Run reads are ready by then.
HangWatch::HangWatch(std::string display, std::chrono::seconds limit)
    : limit_(limit), thread_([this, display] { Run(display); }) {}

HangWatch::~HangWatch() {
  stop_ = true;
  thread_.join();
}

void HangWatch::Watch(std::uint32_t window) {
  window_ = window;
  hung_ = false;
}

void HangWatch::Run(const std::string& display) {
  // A connection of its own: the soak's is the soak's thread's.
  e2e::XSession session(display);
  std::uint32_t watched = 0;
  auto lastSign = std::chrono::steady_clock::now();
  std::optional<std::uint64_t> screen;
  while (!stop_) {
    const std::uint32_t window = window_;
    const auto now = std::chrono::steady_clock::now();
    // A new window, or none, starts the clock afresh, so time without a window is not counted as
    // silence.
    if (window == 0 || window != watched) {
      watched = window;
      lastSign = now;
      screen.reset();
      std::this_thread::sleep_for(100ms);
      continue;
    }
    const bool answered = session.Ping(window, 1s);
    const std::optional<std::uint64_t> digest = session.ScreenDigest();
    // The first look has nothing to compare with and is no movement.
    const bool moved = screen && digest != screen;
    screen = digest;
    const auto seen = std::chrono::steady_clock::now();
    if (answered || moved) {
      const long long silence =
          std::chrono::duration_cast<std::chrono::milliseconds>(seen - lastSign).count();
      // Measured from sign to sign, so a silence enters the figure only once it has ended.
      if (silence > longestMs_) longestMs_ = silence;
      lastSign = seen;
    } else if (seen - lastSign >= limit_) {
      hung_ = true;
    }
    std::this_thread::sleep_for(500ms);
  }
}

}  // namespace reliability
