/*
 * Redraws a single line on standard error, going back to its start and erasing it each time.
 * Update may be called for every item, since it checks the terminal and the clock before it draws,
 * and the destructor erases the line only if one was drawn.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr auto Moment = std::chrono::milliseconds(300);
constexpr auto RedrawInterval = std::chrono::milliseconds(100);
constexpr std::size_t Width = 30;

}  // namespace

ProgressBar::ProgressBar(std::string label, std::size_t total, std::string unit)
    : label_(std::move(label)),
      total_(total),
      unit_(std::move(unit)),
      terminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

ProgressBar::~ProgressBar() {
  if (shown_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::Stage(std::string label, std::size_t total, std::string unit) {
  label_ = std::move(label);
  total_ = total;
  unit_ = std::move(unit);
}

void ProgressBar::Update(std::size_t done) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // Stage leaves start_ alone, so a later stage does not wait out the first 300 ms again.
  if (now - start_ < Moment || now - lastDraw_ < RedrawInterval) return;
  lastDraw_ = now;
  Draw(done);
}

void ProgressBar::Draw(std::size_t done) {
  shown_ = true;
  if (total_ == 0) {
    std::fprintf(stderr, "\r\033[K%s %zu %s", label_.c_str(), done, unit_.c_str());
  } else {
    // 50 of 200 gives 50 * 30 / 200 = 7 marks and 23 dots, or 25%. A count beyond the total is
    // held at a full bar.
    const std::size_t filled = done >= total_ ? Width : done * Width / total_;
    std::string bar(filled, '#');
    bar.resize(Width, '.');
    if (unit_.empty()) {
      std::fprintf(stderr, "\r\033[K%s [%s] %zu%%", label_.c_str(), bar.c_str(),
                   done >= total_ ? std::size_t{100} : done * 100 / total_);
    } else {
      std::fprintf(stderr, "\r\033[K%s [%s] %zu/%zu %s", label_.c_str(), bar.c_str(), done, total_,
                   unit_.c_str());
    }
  }
  std::fflush(stderr);
}
