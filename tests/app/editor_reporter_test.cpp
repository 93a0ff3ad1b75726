/*
 * Checks how a status report becomes a message box and how the button pressed becomes a decision.
 * A StatusHandler passes the failure to an EditorReporter, which shows its box through the fake
 * platform; the fake records the box and returns the answer prepared for it. Answers must
 * therefore be set before the report is made, and they are used up in the order given.
 */
#include "app/editor_reporter.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/platform.h"
#include "status/report_message.h"
#include "status/status_handler.h"
#include "tests/support/fake_platform.h"

namespace {

TEST(EditorReporter, MessagesOfTheReport) {
  const struct {
    std::int16_t status;
    std::uint8_t operation;
    const char* message;
  } rows[] = {
      {4, 5,
       "Btrieve Error # 4 - Key value not found\r\n"
       "Btrieve Opcode # 5 - Read record equal to key\r\n"},
      {84, 2, "Btrieve Error # 84 - Record in use\r\nBtrieve Opcode # 2 - Insert new record\r\n"},
      {120, 0, "Btrieve Error # 120 - Out of Memory\r\nBtrieve Opcode # 0 - Open file\r\n"},
      {-1, 200,
       "Btrieve Error # -1 - Unknown error\r\nBtrieve Opcode # 200 - Unknown operation\r\n"},
  };
  for (const auto& row : rows) {
    // A new platform for each row starts with no recorded boxes, so the count of one below belongs
    // to this row alone.
    testsupport::FakePlatform platform;
    QWidget owner;
    EditorReporter reporter(&owner);
    StatusHandler handler(&reporter);
    platform.Answer(platform::IDIGNORE);
    // The long third argument must not show up in the box: the expected messages hold only the two
    // codes and their texts.
    EXPECT_EQ(handler.ReportStatus(row.status, row.operation, std::string(120, 'x')),
              ReportDecision::Ignore);
    ASSERT_EQ(platform.Boxes().size(), 1u);
    const testsupport::BoxCall& box = platform.Boxes()[0];
    EXPECT_EQ(box.text, row.message);
    EXPECT_EQ(box.caption, "BTRIEVE IO ERROR");
    EXPECT_EQ(box.style, 0x22u);
    EXPECT_EQ(box.owner, &owner);
  }
}

TEST(EditorReporter, AnswersMapToDecisions) {
  const struct {
    int answer;
    ReportDecision decision;
  } rows[] = {
      {platform::IDABORT, ReportDecision::Abort},
      {platform::IDRETRY, ReportDecision::Retry},
      {platform::IDIGNORE, ReportDecision::Ignore},
      {0, ReportDecision::Ignore},  // no box shown: nothing is retried on a guess
      {platform::IDYES, ReportDecision::Ignore},
  };
  for (const auto& row : rows) {
    testsupport::FakePlatform platform;
    EditorReporter reporter(nullptr);
    platform.Answer(row.answer);
    EXPECT_EQ(reporter.ShowError(2, "I/O error", 3, "Update existing record", "f.err"),
              row.decision)
        << row.answer;
  }
}

TEST(EditorReporter, RetryShowsTheBoxAgainForEachFailure) {
  testsupport::FakePlatform platform;
  EditorReporter reporter(nullptr);
  StatusHandler handler(&reporter);
  platform.Answer(platform::IDRETRY);
  platform.Answer(platform::IDRETRY);
  platform.Answer(platform::IDIGNORE);
  // Starts at 1 for the first attempt, which has already failed when the loop asks. Two Retry
  // answers add two more, and Ignore ends the loop at 3.
  int calls = 1;
  while (handler.HandleStatus(2, 3, "f.err"))
    ++calls;
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(platform.Boxes().size(), 3u);
}

TEST(EditorReporter, MessageIsCutAt255Characters) {
  // Uncut, the message would have 445 characters: 222 for the first line with its line break and
  // 223 for the second. The cut thus falls inside the second text, and the start stays whole.
  const std::string message = ReportMessage(1, std::string(200, 's'), 1, std::string(200, 'o'));
  EXPECT_EQ(message.size(), 255u);
  EXPECT_EQ(message.substr(0, 19), "Btrieve Error # 1 -");
}

}  // namespace
