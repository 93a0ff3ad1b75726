// The retry loop around every record-manager call: what a repeated call
// hands over, which operation code the handler hears, and the cases where
// nothing is repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/recfile/record_file_fixture.h"

namespace recfiletest {
namespace {

// One way of reaching the record manager: how to get the file ready, how
// to make the call, and the codes it should show.
struct CallCase {
  const char* name;
  // False for open and create, which act on a file that is not open yet. Prepare opens the file
  // beforehand for the rest.
  bool needsOpenFile;
  std::function<void(RecordFile&)> act;
  // The two codes differ only in the biased row: GetRecord(5, 100) sends 105 while the handler
  // hears 5. A key-only read carries its bias inside the operation itself, so 55 is both sent and
  // reported.
  std::uint16_t operationSent;
  std::uint8_t operationReported;
  bool statFollows = false;  // a successful open goes on to read the statistics
  // Set only for the two begin-transaction rows, which share operation 19 and can be told apart
  // only by the key number. Where it is empty, the test still requires the key number to stay
  // equal across attempts.
  std::optional<std::int8_t> keyNumberSent = std::nullopt;
};

// Stat receives only a pointer, so the buffer must hold the full 665 bytes that the call offers as
// its data length. The cases never look at the contents.
std::array<std::uint8_t, 665> statBuffer;

// The order of the rows matters: FirstAttemptsHandOverTheirOwnLengths pairs them by index with its
// list of expected lengths, so a row added or moved here needs the same change there.
const std::vector<CallCase>& CallCases() {
  static const std::vector<CallCase> cases = {
      {"open", false, [](RecordFile& f) { f.Open(0, "OWNER"); }, 0, 0, true},
      {"stat", true, [](RecordFile& f) { f.Stat(statBuffer.data()); }, 15, 15},
      {"get equal", true, [](RecordFile& f) { f.GetRecord(BTR_OP_GET_EQUAL, 0); }, 5, 5},
      {"get next", true, [](RecordFile& f) { f.GetRecord(BTR_OP_GET_NEXT, 0); }, 6, 6},
      {"get previous", true, [](RecordFile& f) { f.GetRecord(BTR_OP_GET_PREVIOUS, 0); }, 7, 7},
      {"key only", true,
       [](RecordFile& f) { f.GetRecord(BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, 0); }, 55, 55},
      {"biased", true, [](RecordFile& f) { f.GetRecord(BTR_OP_GET_EQUAL, 100); }, 105, 5},
      {"insert", true, [](RecordFile& f) { f.Insert(); }, 2, 2},
      {"update", true, [](RecordFile& f) { f.Update(); }, 3, 3},
      {"create", false, [](RecordFile& f) { f.Create(0, 984, 1024, 0, -1); }, 14, 14},
      {"close", true, [](RecordFile& f) { f.Close(); }, 1, 1},
      {"get first", true, [](RecordFile& f) { f.GetRecord(BTR_OP_GET_FIRST, 0); }, 12, 12},
      {"delete", true, [](RecordFile& f) { f.Delete(); }, 4, 4},
      {"begin transaction", true, [](RecordFile& f) { f.BeginTransaction(); }, 19, 19, false,
       BTR_TRANSACTION_WRITE},
      {"begin read transaction", true, [](RecordFile& f) { f.BeginReadTransaction(); }, 19, 19,
       false, BTR_TRANSACTION_READ},
      {"end transaction", true, [](RecordFile& f) { f.EndTransaction(); }, 20, 20},
      {"abort transaction", true, [](RecordFile& f) { f.AbortTransaction(); }, 21, 21},
  };
  return cases;
}

// Close, delete and the transaction calls hand over a scratch word whose
// length starts from zero on every attempt.
bool HandsOnlyAScratchWord(std::uint16_t operation) {
  // The range test relies on begin, end and abort transaction being the consecutive codes 19, 20
  // and 21.
  return operation == BTR_OP_CLOSE || operation == BTR_OP_DELETE ||
         (operation >= BTR_OP_BEGIN_TRANSACTION && operation <= BTR_OP_ABORT_TRANSACTION);
}

class RecfileRetry : public RecordFileTest {
 protected:
  std::array<std::uint8_t, 984> record_{};

  // A file lent the editor's record buffer, opened when the case needs it;
  // the calls of the opening are dropped from what the case looks at.
  std::unique_ptr<RecordFile> Prepare(const CallCase& c, StatusHandler* withHandler,
                                      std::size_t& callsBefore) {
    auto file = RecordFile::Make("RETRY.ERR", withHandler, record_.data(), 984);
    if (c.needsOpenFile) {
      // A successful open makes two calls, the open and then the statistics read, so two answers
      // are queued, in that order.
      engine.Answer(BTR_SUCCESS);
      engine.Answer({BTR_SUCCESS, EditorStatistics(), {}, {}});
      file->Open(0, "");
    }
    // The engine keeps its calls across all cases of a loop, so a case finds its own calls from
    // this index on. The handler's list is emptied instead and starts at zero.
    callsBefore = engine.Calls().size();
    handler.calls.clear();
    return file;
  }
};

// Each case gets two busy answers and then success. The attempts must agree in operation, buffers,
// key length and key number; only the data length may differ, because the record manager writes to
// that word.
TEST_F(RecfileRetry, BusyAttemptsRepeatWithTheLengthTheyLeft) {
  for (const CallCase& c : CallCases()) {
    std::size_t before = 0;
    auto file = Prepare(c, &handler, before);
    // Paused time adds up over the cases, so only the difference belongs to this one.
    const std::uint64_t pausedBefore = platform.PausedMs();
    // The lengths 3 and 1 differ from each other and from every first length, so finding 3 in the
    // second attempt and 1 in the third shows that each took over what the previous one left.
    engine.Answer({BTR_RECORD_IN_USE, {}, 3, {}});
    engine.Answer({BTR_FILE_IN_USE, {}, 1, {}});
    engine.Answer(BTR_SUCCESS);
    if (c.statFollows) engine.Answer({BTR_SUCCESS, EditorStatistics(), {}, {}});
    c.act(*file);
    ASSERT_EQ(engine.Calls().size(), before + 3 + (c.statFollows ? 1u : 0u)) << c.name;
    const RecordedCall& first = engine.Calls()[before];
    const RecordedCall& second = engine.Calls()[before + 1];
    const RecordedCall& third = engine.Calls()[before + 2];
    for (const RecordedCall* call : {&first, &second, &third}) {
      EXPECT_EQ(call->Operation, c.operationSent) << c.name;
      EXPECT_EQ(call->PositionBlock, file->PositionBlock().data()) << c.name;
      EXPECT_EQ(call->DataBuffer, first.DataBuffer) << c.name;
      EXPECT_EQ(call->KeyLength, first.KeyLength) << c.name;
      EXPECT_EQ(call->KeyNumber, first.KeyNumber) << c.name;
      if (c.keyNumberSent) {
        EXPECT_EQ(call->KeyNumber, *c.keyNumberSent) << c.name;
      }
    }
    if (HandsOnlyAScratchWord(c.operationSent)) {
      EXPECT_EQ(second.DataLengthIn, 0) << c.name;
      EXPECT_EQ(third.DataLengthIn, 0) << c.name;
    } else {
      EXPECT_EQ(second.DataLengthIn, 3) << c.name;
      EXPECT_EQ(third.DataLengthIn, 1) << c.name;
    }
    // For open, the statistics read also reaches the handler and would add entries after the
    // third. The minimum keeps a list that is too short from being padded with empty entries.
    handler.calls.resize(std::min<std::size_t>(handler.calls.size(), 3));
    // The handler hears the final success too: status 0 is what ends the loop.
    EXPECT_EQ(handler.calls, (std::vector<HandledCall>{{84, c.operationReported, "RETRY.ERR"},
                                                       {85, c.operationReported, "RETRY.ERR"},
                                                       {0, c.operationReported, "RETRY.ERR"}}))
        << c.name;
    EXPECT_GE(platform.PausedMs() - pausedBefore, 10000u) << c.name;
    EXPECT_EQ(file->GetStatus(), BTR_SUCCESS) << c.name;
    EXPECT_TRUE(reporter.reports.empty()) << c.name;
  }
}

// The first data length of each call, before any attempt changed it.
TEST_F(RecfileRetry, FirstAttemptsHandOverTheirOwnLengths) {
  // Open sends 5, the length of "OWNER"; the zeros belong to the calls that hand over only a
  // scratch word.
  const std::vector<std::uint16_t> expected = {5,  665, 984, 984, 984, 984, 984, 984, 984,
                                               32, 0,   984, 0,   0,   0,   0,   0};
  ASSERT_EQ(expected.size(), CallCases().size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const CallCase& c = CallCases()[i];
    std::size_t before = 0;
    auto file = Prepare(c, &handler, before);
    // The 32 bytes expected for create are those of a definition with one key segment, so one has
    // to be added first.
    if (c.operationSent == 14) file->AddKey(1, 2, 0x100, 1, 0, 0);
    engine.Answer(BTR_SUCCESS);
    if (c.statFollows) engine.Answer({BTR_SUCCESS, EditorStatistics(), {}, {}});
    c.act(*file);
    ASSERT_EQ(engine.Calls().size(), before + 1 + (c.statFollows ? 1u : 0u)) << c.name;
    EXPECT_EQ(engine.Calls()[before].DataLengthIn, expected[i]) << c.name;
  }
}

TEST_F(RecfileRetry, WithoutAHandlerEveryCallIsMadeOnce) {
  for (const CallCase& c : CallCases()) {
    std::size_t before = 0;
    auto file = Prepare(c, nullptr, before);
    // A busy status would be repeated if a handler were present. For open it also means failure,
    // so no statistics read follows and one call is right for every case.
    engine.Answer(BTR_RECORD_IN_USE);
    c.act(*file);
    EXPECT_EQ(engine.Calls().size(), before + 1) << c.name;
    EXPECT_EQ(file->GetStatus(), BTR_RECORD_IN_USE) << c.name;
  }
  EXPECT_EQ(platform.Polls(), 0u);
  EXPECT_TRUE(handler.calls.empty());
}

TEST_F(RecfileRetry, UserRetryRepeatsTheCallAndIgnoreKeepsTheStatus) {
  for (const CallCase& c : CallCases()) {
    std::size_t before = 0;
    auto file = Prepare(c, &handler, before);
    // Retry answers the first report and leads to the second call; Ignore answers the second
    // report and ends the loop with status 46 still in place.
    reporter.answers = {ReportDecision::Retry, ReportDecision::Ignore};
    reporter.reports.clear();
    engine.Answer(BTR_ACCESS_DENIED);
    engine.Answer(BTR_ACCESS_DENIED);
    c.act(*file);
    EXPECT_EQ(engine.Calls().size(), before + 2) << c.name;
    EXPECT_EQ(reporter.reports, (std::vector<HandledCall>{{46, c.operationReported, ""},
                                                          {46, c.operationReported, ""}}))
        << c.name;
    EXPECT_EQ(file->GetStatus(), BTR_ACCESS_DENIED) << c.name;
  }
  EXPECT_TRUE(platform.QuitCodes().empty());
}

TEST_F(RecfileRetry, AbortEndsTheCallWithItsStatusAndAsksToQuit) {
  RecordFile file("ABORT.ERR", &handler, nullptr, 0);
  // The exit code 999 is only recorded by the test platform, so the call returns and its status
  // can still be checked.
  reporter.answers = {ReportDecision::Abort};
  engine.Answer(BTR_FILE_NOT_FOUND);
  file.Open(0, "");
  EXPECT_EQ(file.GetStatus(), BTR_FILE_NOT_FOUND);
  EXPECT_EQ(engine.Calls().size(), 1u);
  EXPECT_EQ(platform.QuitCodes(), (std::vector<int>{999}));
}

// A busy series longer than the handler's patience is reported once and
// the call ends with the busy status.
TEST_F(RecfileRetry, SixthBusyAnswerIsReported) {
  RecordFile file("BUSY.ERR", &handler, nullptr, 0);
  // Five busy answers are retried silently; the sixth goes to the reporter, and since no Retry is
  // queued there, no seventh call follows.
  for (int i = 0; i < 6; ++i)
    engine.Answer(BTR_FILE_IN_USE);
  file.Open(0, "");
  EXPECT_EQ(engine.Calls().size(), 6u);
  EXPECT_EQ(file.GetStatus(), BTR_FILE_IN_USE);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(reporter.reports, (std::vector<HandledCall>{{85, 0, ""}}));
}

TEST_F(RecfileRetry, ReportingSwitchedOffMakesEachCallOnce) {
  RecordFile file("QUIET.ERR", &handler, nullptr, 0);
  OpenWith(file, EditorStatistics());
  // The switch acts on the handler, not just on this file, so other files sharing the handler
  // would fall silent as well.
  file.SetReporting(false);
  EXPECT_FALSE(handler.Enabled());
  engine.Answer(BTR_RECORD_IN_USE);
  file.GetRecord(BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, 0);
  engine.Answer(BTR_KEY_NOT_FOUND);
  file.GetRecord(BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, 0);
  EXPECT_EQ(file.GetStatus(), BTR_KEY_NOT_FOUND);
  // This has to be checked before reporting comes back on, because the later busy answer is
  // retried.
  EXPECT_EQ(platform.Polls(), 0u);
  EXPECT_TRUE(reporter.reports.empty());
  file.SetReporting(true);
  EXPECT_TRUE(handler.Enabled());
  engine.Answer(BTR_RECORD_IN_USE);
  engine.Answer(BTR_SUCCESS);
  file.GetRecord(BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, 0);
  EXPECT_EQ(file.GetStatus(), BTR_SUCCESS);
  // After open and statistics come four reads: one for each of the two quiet calls, and two for
  // the last call, whose busy answer was repeated.
  EXPECT_EQ(engine.Operations(),
            (std::vector<std::uint16_t>{
                BTR_OP_OPEN, BTR_OP_STAT, BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS,
                BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS,
                BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS}));

  RecordFile alone("ALONE.ERR", nullptr, nullptr, 0);
  // With no handler of its own, the file has nothing to switch, and the fixture's handler must
  // stay enabled.
  alone.SetReporting(false);
  EXPECT_TRUE(handler.Enabled());
}

TEST_F(RecfileRetry, ShouldRetryAsksTheHandlerAndNeverTouchesTheStatus) {
  RecordFile file("ASK.ERR", &handler, nullptr, 0);
  engine.Answer(BTR_FILE_NOT_FOUND);
  file.Open(0, "");
  reporter.answers = {ReportDecision::Retry};
  // The long name checks that the handler receives all 90 characters uncut.
  EXPECT_TRUE(file.ShouldRetry(3, 6, std::string(90, 'q')));
  EXPECT_FALSE(file.ShouldRetry(0, 6, "ASK.ERR"));
  EXPECT_EQ(file.GetStatus(), BTR_FILE_NOT_FOUND);
  EXPECT_EQ(handler.calls.back(), (HandledCall{0, 6, "ASK.ERR"}));
  // Entry 0 is the failed open, so the first direct question is entry 1.
  EXPECT_EQ(handler.calls[1].FileName, std::string(90, 'q'));

  RecordFile alone("ALONE.ERR", nullptr, nullptr, 0);
  // Status 84 is one a handler would retry, so the refusal here comes from having none.
  EXPECT_FALSE(alone.ShouldRetry(84, 0, "ALONE.ERR"));
}

}  // namespace
}  // namespace recfiletest
