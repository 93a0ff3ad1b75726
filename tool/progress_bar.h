// A progress bar on standard error for long work, shown only on a terminal
// and only once the work has taken more than a moment.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class ProgressBar {
 public:
  ProgressBar(std::string label, std::size_t total);
  ~ProgressBar();  // clears the bar
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(std::size_t done);

 private:
  void Draw(std::size_t done);

  std::string label_;
  std::size_t total_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};
