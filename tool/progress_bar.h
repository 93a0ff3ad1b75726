// A progress bar on standard error for long work, shown only on a terminal
// and only once the work has taken more than a moment. Work of unknown size
// (a pipe being read) shows a count instead.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class ProgressBar {
 public:
  // total 0: unknown. unit names what is counted ("records"); empty: bytes,
  // shown as a share of the total.
  ProgressBar(std::string label, std::size_t total, std::string unit = "");
  ~ProgressBar();  // clears the bar
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(std::size_t done);
  // The next stage of the same work, on the same line.
  void Stage(std::string label, std::size_t total, std::string unit);

 private:
  void Draw(std::size_t done);

  std::string label_;
  std::size_t total_;
  std::string unit_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};
