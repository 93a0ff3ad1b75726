// The platform core without a toolkit: its plain services, the installed
// ones and the scopes over them. This program links no Qt.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/cpu_time.h"

namespace {

using testsupport::ProcessCpuSeconds;

// Puts the plain services back after a test that installs others.
class PlatformServices : public testing::Test {
 protected:
  // Runs after the test body, even one cut short by a failed assertion. The lambdas some tests
  // install hold references to locals of that body, which are already gone here, so they must be
  // replaced without being called again.
  ~PlatformServices() override { platform::InstallServices(platform::DefaultServices()); }
};

TEST_F(PlatformServices, PlainBoxIsNotShownAndAnswersNothing) {
  // The styles ask for different sets of buttons; the answer must be 0 for each, not a default
  // button picked from the set.
  for (unsigned style : {platform::MB_OK, platform::MB_YESNO | platform::MB_ICONQUESTION,
                         platform::MB_ABORTRETRYIGNORE | platform::MB_ICONSTOP}) {
    EXPECT_EQ(platform::MessageBox(nullptr, "t", "c", style), 0) << style;
  }
}

TEST_F(PlatformServices, PlainClockIsSteadyMillisecondsWrappingAt2To32) {
  const auto steady = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  // The tick is read between two readings of the steady clock, so it has to lie between them. Both
  // sides are compared as unsigned distances from the first reading, which holds across a wrap:
  // with before = 2^32 - 3, tick = 2 and after = 2^32 + 4 the check is 5 <= 7. A tick older than
  // the first reading would give a huge distance and fail.
  const auto before = steady();
  const std::uint32_t tick = platform::GetCurrentTime();
  const auto after = steady();
  // The steady clock's milliseconds modulo 2^32.
  EXPECT_LE(static_cast<std::uint32_t>(tick - static_cast<std::uint32_t>(before)),
            static_cast<std::uint32_t>(after - before));
}

TEST_F(PlatformServices, PlainPollDispatchesNothingAndSleeps) {
  const auto start = std::chrono::steady_clock::now();
  // The ten polls together must take at least 20 ms, 2 ms each on average. A poll that returned at
  // once would fail, while a single short sleep is tolerated.
  for (int i = 0; i < 10; ++i)
    EXPECT_FALSE(platform::PeekMessage(platform::PM_NOREMOVE));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

// A check of the poll, not of speed: a pause must not spin a core.
TEST_F(PlatformServices, PlainPauseUsesLittleProcessorTime) {
  const double cpuBefore = ProcessCpuSeconds();
  const std::uint32_t start = platform::GetCurrentTime();
  // The unsigned difference stays right when the tick wraps during the wait. A loop that spun for
  // these 400 ms would use about 0.4 s of processor time, four times the limit checked below.
  while (platform::GetCurrentTime() - start < 400u)
    platform::PeekMessage(platform::PM_NOREMOVE);
  EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.1) << "cpu seconds over a 0.4 s pause";
}

TEST_F(PlatformServices, PlainQuitRequestDoesNothingWithoutALoop) {
  platform::PostQuitMessage(0);
  platform::PostQuitMessage(999);
  // A quit request has no visible result here, so the box is asked once more to show that the
  // plain services still answer as before.
  EXPECT_EQ(platform::MessageBox(nullptr, "t", "c", platform::MB_OK), 0);
}

TEST_F(PlatformServices, InstalledServicesReplaceTheSetMembersOnly) {
  std::vector<std::string> captions;
  // Members are given by position: the box first, the clock second, the quit request fourth. An
  // empty one leaves the plain service in force.
  platform::InstallServices(
      platform::Services{[&](QWidget*, const std::string&, const std::string& caption, unsigned) {
                           captions.push_back(caption);
                           return platform::IDYES;
                         },
                         {},
                         {},
                         {}});
  EXPECT_EQ(platform::MessageBox(nullptr, "t", "installed", platform::MB_YESNO), platform::IDYES);
  EXPECT_EQ(captions, std::vector<std::string>{"installed"});
  // The clock is still the plain one.
  const std::uint32_t a = platform::GetCurrentTime();
  platform::PeekMessage(platform::PM_NOREMOVE);
  // The bound is loose so that a slow machine passes; the tick only has to have moved on by a
  // plausible amount over one poll.
  EXPECT_LT(platform::GetCurrentTime() - a, 5000u);
}

TEST_F(PlatformServices, ScopesOverrideTheInstalledServicesAndRestoreThem) {
  std::vector<int> quits;
  platform::InstallServices(platform::Services{
      [](QWidget*, const std::string&, const std::string&, unsigned) { return platform::IDOK; },
      [] { return std::uint32_t{100}; },
      {},
      [&](int code) { quits.push_back(code); }});
  {
    // This scope replaces the box alone, so the clock and the quit request still reach the
    // installed services.
    platform::ScopedServices outer(platform::Services{
        [](QWidget*, const std::string&, const std::string&, unsigned) { return platform::IDNO; },
        {},
        {},
        {}});
    EXPECT_EQ(platform::MessageBox(nullptr, "t", "c", platform::MB_YESNO), platform::IDNO);
    EXPECT_EQ(platform::GetCurrentTime(), 100u);
    {
      platform::ScopedServices inner(
          platform::Services{{}, [] { return std::uint32_t{7}; }, {}, {}});
      // The inner scope leaves the box empty, and the call falls to the outer scope's IDNO rather
      // than straight to the installed IDOK. Each member is looked up on its own, from the
      // innermost scope outwards.
      EXPECT_EQ(platform::MessageBox(nullptr, "t", "c", platform::MB_YESNO), platform::IDNO);
      EXPECT_EQ(platform::GetCurrentTime(), 7u);
    }
    EXPECT_EQ(platform::GetCurrentTime(), 100u);
    // No scope in force sets the quit member, so the code 3 reaches the installed lambda and is
    // found in quits after the scope has ended.
    platform::PostQuitMessage(3);
  }
  EXPECT_EQ(platform::MessageBox(nullptr, "t", "c", platform::MB_OK), platform::IDOK);
  EXPECT_EQ(platform::GetCurrentTime(), 100u);
  EXPECT_EQ(quits, std::vector<int>{3});
}

// A program that installs its services while a test's scope is in force
// leaves the test's replacements in force.
TEST_F(PlatformServices, InstallingInsideAScopeKeepsTheScopesReplacements) {
  {
    platform::ScopedServices scope(platform::Services{
        [](QWidget*, const std::string&, const std::string&, unsigned) { return platform::IDNO; },
        {},
        {},
        {}});
    platform::InstallServices(platform::Services{
        [](QWidget*, const std::string&, const std::string&, unsigned) { return platform::IDYES; },
        [] { return std::uint32_t{42}; },
        {},
        {}});
    EXPECT_EQ(platform::MessageBox(nullptr, "t", "c", platform::MB_YESNO), platform::IDNO);
    // The scope has no clock of its own, so the newly installed one is visible at once, while the
    // box above is still the scope's.
    EXPECT_EQ(platform::GetCurrentTime(), 42u);
  }
  // Leaving the scope uncovers the box installed meanwhile, not the one in force when the scope
  // began; the plain box would answer 0 here.
  EXPECT_EQ(platform::MessageBox(nullptr, "t", "c", platform::MB_YESNO), platform::IDYES);
}

}  // namespace
