/*
 * Pins how StatusHandler turns a status into a yes or no to retrying. The busy statuses 84 and 85
 * pause and answer true five times in a row; the sixth, like other handled statuses at once, goes
 * to the reporter, whose decision settles the answer. FakeReporter gives a fixed decision and
 * keeps what it was shown, while FakePlatform counts polls, paused time and quit codes.
 * HandleStatus is not passed a platform, so a FakePlatform lives in every test that calls it.
 */
#include "status/status_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fake_platform.h"

namespace {

struct Report {
  std::int16_t status;
  std::string statusText;
  std::uint8_t operation;
  std::string operationText;
  std::string fileName;
};

// Copies each text into a std::string, so a report can be checked after the handler's own texts
// are gone. A test may change answer between calls.
class FakeReporter : public ErrorReporter {
 public:
  explicit FakeReporter(ReportDecision decision = ReportDecision::Ignore) : answer(decision) {}
  ReportDecision ShowError(std::int16_t status, const TextString& statusText,
                           std::uint8_t operation, const TextString& operationText,
                           const FileNameString& fileName) override {
    reports.push_back({status, std::string(statusText.View()), operation,
                       std::string(operationText.View()), std::string(fileName.View())});
    return answer;
  }
  ReportDecision answer;
  std::vector<Report> reports;
};

// Members are built in the order declared, so platform_ and reporter_ exist before handler_ and
// outlive it.
class StatusHandlerTest : public testing::Test {
 protected:
  testsupport::FakePlatform platform_{1000, 10};
  FakeReporter reporter_;
  StatusHandler handler_{&reporter_};
};

TEST(StatusSetTest, ConstructorSetBytesAndMembership) {
  const StatusHandler handler(nullptr);
  // Status n is bit n % 8 of byte n / 8. 0xFE leaves out 0, 0xFD in the second byte leaves out 9,
  // and 0x07 in the last keeps 120 to 122 but not 123 to 127.
  const std::array<std::uint8_t, 16> expected = {0xFE, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07};
  EXPECT_EQ(handler.HandledStatuses().Bytes(), expected);
  EXPECT_EQ(handler.MaxRetries(), 5);
  EXPECT_EQ(handler.RetryDelay(), 5000);
  EXPECT_TRUE(handler.Enabled());
  EXPECT_EQ(handler.Reporter(), nullptr);

  // The range 126 to 200 is cut at 127, the last status that 16 bytes can hold.
  const StatusSet set{{3}, {126, 200}};
  EXPECT_TRUE(set.Contains(3));
  EXPECT_TRUE(set.Contains(127));
  EXPECT_FALSE(set.Contains(128));
  EXPECT_FALSE(set.Contains(255));
  // 9 is bit 1 of byte 1, hence 0x02, and 3 is bit 3 of byte 0, hence 0x08. Union leaves set
  // itself as it was.
  EXPECT_EQ(set.Union(StatusSet{9}).Bytes()[1], 0x02);
  EXPECT_EQ(set.Union(StatusSet{9}).Bytes()[0], 0x08);
}

TEST_F(StatusHandlerTest, SuccessAndUnhandledStatusesPassQuietly) {
  // 0, 9, 123 and 127 are missing from the default set. The others have low bytes above 127, such
  // as 233 for 1001 and 209 for 2001, so no set can hold them.
  for (int status : {0, 9, 123, 127, -1, 1001, 2001, 128}) {
    EXPECT_FALSE(handler_.HandleStatus(static_cast<std::int16_t>(status), 5, "f")) << status;
  }
  EXPECT_TRUE(reporter_.reports.empty());
  EXPECT_EQ(platform_.Polls(), 0u);
}

TEST_F(StatusHandlerTest, MembershipLooksAtTheLowEightBitsOnly) {
  handler_.AddStatuses(StatusSet{9});
  // 265 is 9 in its low byte: handled, and reported rather than retried.
  EXPECT_FALSE(handler_.HandleStatus(265, 6, "f"));
  EXPECT_FALSE(handler_.HandleStatus(9, 6, "f"));
  EXPECT_FALSE(handler_.HandleStatus(-1, 6, "f"));
  // 84 + 256 is handled as 84 but is not the busy status as a whole.
  EXPECT_FALSE(handler_.HandleStatus(340, 2, "f"));
  // These are 265, 9 and 340. The low byte of -1 is 255, which is outside any set, so it leaves no
  // report.
  ASSERT_EQ(reporter_.reports.size(), 3u);
  EXPECT_EQ(reporter_.reports[0].status, 265);
  EXPECT_EQ(reporter_.reports[0].statusText, "Unknown error");
  EXPECT_EQ(reporter_.reports[1].statusText, "End of file");
  EXPECT_EQ(reporter_.reports[2].statusText, "Unknown error");
  EXPECT_EQ(platform_.Polls(), 0u);
}

TEST_F(StatusHandlerTest, BusySeriesRetriesFiveTimesThenReports) {
  for (int attempt = 1; attempt <= 5; ++attempt) {
    const std::uint32_t before = platform_.Now();
    EXPECT_TRUE(handler_.HandleStatus(84, 2, "busy.err")) << attempt;
    // The wait must exceed the delay, not just reach it. The unsigned difference stays right even
    // if the tick count wraps.
    EXPECT_GT(platform_.Now() - before, 5000u) << attempt;
    EXPECT_EQ(handler_.RetryCount(), attempt);
  }
  EXPECT_TRUE(reporter_.reports.empty());
  // Five retries are used up, so the sixth busy answer is reported instead, and the count goes
  // back to 0 for the next series.
  EXPECT_FALSE(handler_.HandleStatus(84, 2, "busy.err"));
  ASSERT_EQ(reporter_.reports.size(), 1u);
  EXPECT_EQ(reporter_.reports[0].statusText, "Record in use");
  EXPECT_EQ(reporter_.reports[0].operationText, "Insert new record");
  EXPECT_EQ(reporter_.reports[0].fileName, "busy.err");
  EXPECT_EQ(handler_.RetryCount(), 0);
}

TEST_F(StatusHandlerTest, RetryAfterTheReportStartsAFreshBusySeries) {
  reporter_.answer = ReportDecision::Retry;
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(handler_.HandleStatus(85, 0, "f"));
  EXPECT_TRUE(handler_.HandleStatus(85, 0, "f"));  // reported, Retry
  EXPECT_EQ(reporter_.reports.size(), 1u);
  // The report has reset the count, so five more retries pass before another report would be due.
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(handler_.HandleStatus(85, 0, "f"));
  EXPECT_EQ(reporter_.reports.size(), 1u);
  EXPECT_EQ(handler_.RetryCount(), 5);
}

TEST_F(StatusHandlerTest, SuccessEndsABusySeries) {
  EXPECT_TRUE(handler_.HandleStatus(84, 5, "f"));
  EXPECT_TRUE(handler_.HandleStatus(84, 5, "f"));
  // Without this reset the two retries above would still count, and the fourth call of the loop
  // below would be the sixth in the series and be reported.
  EXPECT_FALSE(handler_.HandleStatus(0, 5, "f"));
  EXPECT_EQ(handler_.RetryCount(), 0);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(handler_.HandleStatus(84, 5, "f"));
  EXPECT_TRUE(reporter_.reports.empty());
}

TEST_F(StatusHandlerTest, DisabledHandlerNeitherPausesNorReports) {
  EXPECT_TRUE(handler_.HandleStatus(84, 5, "f"));
  handler_.SetEnabled(false);
  // The first call has already polled during its pause, so the later check compares with this
  // count and not with zero.
  const std::uint64_t polls = platform_.Polls();
  EXPECT_FALSE(handler_.HandleStatus(84, 55, "f"));
  EXPECT_FALSE(handler_.HandleStatus(4, 55, "f"));
  EXPECT_EQ(platform_.Polls(), polls);
  // The call made while disabled also dropped the one retry counted before it.
  EXPECT_EQ(handler_.RetryCount(), 0);
  EXPECT_TRUE(reporter_.reports.empty());
  handler_.SetEnabled(true);
  EXPECT_FALSE(handler_.HandleStatus(4, 5, "f"));
  EXPECT_EQ(reporter_.reports.size(), 1u);
}

TEST_F(StatusHandlerTest, DecisionsAndTheQuitRequest) {
  const struct {
    ReportDecision decision;
    bool retry;
    std::size_t quits;
  } rows[] = {
      {ReportDecision::Ignore, false, 0},
      {ReportDecision::Retry, true, 0},
      {ReportDecision::Abort, false, 1},
      {static_cast<ReportDecision>(7), false, 0},
  };
  // Each row gets its own platform, so a quit from one row is not counted in the next. The value 7
  // is no named decision and must act like Ignore. Status 4 is not busy, so the first call already
  // reports.
  for (const auto& row : rows) {
    testsupport::FakePlatform platform;
    FakeReporter reporter(row.decision);
    StatusHandler handler(&reporter);
    EXPECT_EQ(handler.HandleStatus(4, 5, "f"), row.retry);
    ASSERT_EQ(platform.QuitCodes().size(), row.quits);
    if (row.quits == 1) {
      EXPECT_EQ(platform.QuitCodes()[0], 999);
    }
  }
}

TEST(StatusHandlerNoReporter, AnswersFalseAndNeverQuits) {
  testsupport::FakePlatform platform;
  StatusHandler handler(nullptr);
  EXPECT_FALSE(handler.HandleStatus(4, 5, "f"));
  // With nobody to ask, the answer is Ignore, which the rows above tie to no retry and no quit.
  EXPECT_EQ(handler.ReportStatus(4, 5, "f"), ReportDecision::Ignore);
  // Busy statuses still pause and repeat.
  EXPECT_TRUE(handler.HandleStatus(85, 0, "f"));
  EXPECT_TRUE(platform.QuitCodes().empty());
}

// As long a path as the record manager takes reaches the report whole.
TEST(StatusHandlerNames, APathOfOrdinaryLengthIsReportedWhole) {
  testsupport::FakePlatform platform;
  FakeReporter reporter;
  StatusHandler handler(&reporter);
  // The path has 254 characters: 14 in the folder part and 240 in the name.
  const std::string path = "/home/someone/" + std::string(240, 'n');
  handler.HandleStatus(12, 0, path);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].fileName, path);
}

// The busy pause keeps its full length where the tick count changes sign
// and where it wraps to zero.
TEST(StatusHandlerClock, PauseHoldsAcrossSignChangeAndWrap) {
  // The first two starts lie 4096 ticks before the sign change and before the wrap, so a pause of
  // 5000 crosses each point. Zero is the plain case.
  for (std::uint32_t start : {0x7FFFF000u, 0xFFFFF000u, 0u}) {
    testsupport::FakePlatform platform(start, 1);
    StatusHandler handler(nullptr);
    ASSERT_TRUE(handler.HandleStatus(84, 2, "f"));
    EXPECT_GE(platform.PausedMs(), 5000u) << std::hex << start;
    EXPECT_LE(platform.PausedMs(), 5002u) << std::hex << start;
  }
}

// Every reply, even for the ones that a subclass replaces, goes through the
// handler's own overridable texts.
TEST(StatusHandlerVirtuals, ReportUsesTheOverriddenTexts) {
  struct Custom : StatusHandler {
    using StatusHandler::StatusHandler;
    TextString StatusText(std::int16_t) override { return "custom status"; }
    TextString OperationText(std::uint16_t) override { return "custom operation"; }
  };
  testsupport::FakePlatform platform;
  FakeReporter reporter;
  Custom handler(&reporter);
  // Status 2 is in the default set and not busy, so a single call is enough to reach the reporter.
  handler.HandleStatus(2, 3, "f");
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].statusText, "custom status");
  EXPECT_EQ(reporter.reports[0].operationText, "custom operation");
}

}  // namespace
