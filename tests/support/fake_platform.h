// Test doubles for the platform layer: scripted message boxes, a clock the
// test drives, and a record of quit requests. Installed for the lifetime of
// a FakePlatform; a box nobody scripted fails the test loudly.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

class QWidget;

namespace testsupport {

struct BoxCall {
  QWidget* owner;
  std::string text;
  std::string caption;
  unsigned style;
};

class FakePlatform {
 public:
  // Each PeekMessage advances the clock by tickPerPoll milliseconds.
  explicit FakePlatform(std::uint32_t startTime = 1000, std::uint32_t tickPerPoll = 10);
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // Queues the answer of the next box.
  void Answer(int result) { answers_.push_back(result); }
  const std::vector<BoxCall>& Boxes() const { return boxes_; }
  std::size_t PendingAnswers() const { return answers_.size(); }
  void ClearBoxes() { boxes_.clear(); }

  std::uint32_t Now() const { return now_; }
  void SetNow(std::uint32_t now) { now_ = now; }
  void Advance(std::uint32_t ms) { now_ += ms; }
  std::uint64_t Polls() const { return polls_; }
  // Milliseconds of fake time spent inside PeekMessage.
  std::uint64_t PausedMs() const { return pausedMs_; }

  const std::vector<int>& QuitCodes() const { return quitCodes_; }

 private:
  std::deque<int> answers_;
  std::vector<BoxCall> boxes_;
  std::uint32_t now_;
  std::uint32_t tickPerPoll_;
  std::uint64_t polls_ = 0;
  std::uint64_t pausedMs_ = 0;
  std::vector<int> quitCodes_;
  platform::ScopedServices scope_;
};

}  // namespace testsupport
