// Watches the editor from a thread of its own, beside whatever the soak is
// waiting for: every half second the window manager's ping to its main
// window and a look at the screen. It has hung once neither an answer nor
// a change of the screen came for the limit.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace reliability {

class HangWatch {
 public:
  HangWatch(std::string display, std::chrono::seconds limit);
  ~HangWatch();
  HangWatch(const HangWatch&) = delete;
  HangWatch& operator=(const HangWatch&) = delete;

  // The main window to ping; 0 while there is none, which is no silence.
  void Watch(std::uint32_t window);
  bool Hung() const { return hung_; }
  // The longest time without an answer or a change of the screen.
  std::chrono::milliseconds LongestSilence() const {
    return std::chrono::milliseconds(longestMs_.load());
  }

 private:
  void Run(const std::string& display);

  std::chrono::seconds limit_;
  std::atomic<std::uint32_t> window_{0};
  std::atomic<bool> hung_{false};
  std::atomic<long long> longestMs_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace reliability
