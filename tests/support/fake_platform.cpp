/*
 * The constructor hands scope_ a set of lambdas as the platform services, so calls made through
 * the platform layer end up in this object's queue, lists and counters.
 */
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

namespace testsupport {

// The lambdas hold this, so the object has to stay in place. scope_ is the last member, so the
// state they use is built before it and destroyed after it.
FakePlatform::FakePlatform(std::uint32_t startTime, std::uint32_t tickPerPoll)
    : now_(startTime),
      tickPerPoll_(tickPerPoll),
      scope_(platform::Services{[this](QWidget* owner, const std::string& text,
                                       const std::string& caption, unsigned style) {
                                  boxes_.push_back({owner, text, caption, style});
                                  if (answers_.empty()) {
                                    // ADD_FAILURE marks the test failed without stopping it, so
                                    // the calling code goes on with 0.
                                    ADD_FAILURE()
                                        << "unscripted message box \"" << caption << "\": " << text;
                                    return 0;
                                  }
                                  const int answer = answers_.front();
                                  answers_.pop_front();
                                  return answer;
                                },
                                [this] { return now_; },
                                [this](unsigned) {
                                  // With the default tick of 10, 100 polls move the clock on by
                                  // 1000.
                                  ++polls_;
                                  now_ += tickPerPoll_;
                                  pausedMs_ += tickPerPoll_;
                                  return false;
                                },
                                [this](int code) { quitCodes_.push_back(code); }}) {}

FakePlatform::~FakePlatform() {
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted box answers were not used";
}

}  // namespace testsupport
