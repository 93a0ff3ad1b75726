// Construction, Open with its statistics, Stat, Close and the allocation
// failures, against the scripted record manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/recfile/record_file_fixture.h"
#include "tests/support/temp_dir.h"

namespace recfiletest {
namespace {

using RecfileOpen = RecordFileTest;
using Bytes = std::vector<std::uint8_t>;

// The form in which a file name reaches the record manager as key: its characters and a closing
// zero, which the key length counts.
Bytes NameAndZero(const std::string& name) {
  Bytes bytes(name.begin(), name.end());
  bytes.push_back(0);
  return bytes;
}

// True for a size of 0 without reading a byte. For other sizes the pointer must be valid, so the
// tests assert it is not null first.
bool AllBytesAre(const std::uint8_t* bytes, std::size_t size, std::uint8_t value) {
  return std::all_of(bytes, bytes + size, [value](std::uint8_t b) { return b == value; });
}

// The object owns its data buffer exactly when none was lent. A size given without a buffer is
// dropped: the second row passes 500 and finds 0, because the real size is known only after the
// statistics are read.
TEST_F(RecfileOpen, InitTakesTheNameAndLendsOrLeavesTheBuffer) {
  std::array<std::uint8_t, 984> lent{};
  const struct {
    std::string name;
    std::uint8_t* buffer;
    std::uint16_t size;
    std::string expectedName;
    bool owns;
    std::uint16_t expectedSize;
  } rows[] = {
      {"ERRORS.ERR", lent.data(), 984, "ERRORS.ERR", false, 984},
      {std::string(254, 'n'), nullptr, 500, std::string(254, 'n'), true, 0},
      {"", nullptr, 0, "", true, 0},
  };
  for (const auto& row : rows) {
    RecordFile file(row.name, &handler, row.buffer, row.size);
    EXPECT_EQ(file.FileName().View(), row.expectedName);
    EXPECT_TRUE(file.AcsFileName().Empty());
    EXPECT_EQ(file.OwnsDataBuffer(), row.owns);
    EXPECT_EQ(file.DataBufferSize(), row.expectedSize);
    EXPECT_EQ(file.DataBuffer(), row.buffer);
    EXPECT_EQ(file.Handler(), &handler);
    EXPECT_EQ(file.KeyBuffer(), nullptr);
    // The values are joined with "or", so a single one that is not zero makes the result differ
    // from 0.
    EXPECT_EQ(file.DataLength() | file.RecordLength() | file.KeyBufferSize() |
                  file.PendingKeyLength() | file.SegmentCount() | file.IndexCount() |
                  file.GetStatus() | file.KeyNumber(),
              0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.UseStatLayout());
    EXPECT_TRUE(AllBytesAre(file.PositionBlock().data(), file.PositionBlock().size(), 0));
    // Keys count from 0 and segments from 1, hence k beside k + 1.
    for (std::uint8_t k = 0; k < RecordFile::MaxKeySegments; ++k) {
      EXPECT_EQ(file.FirstSegment(k), 0);
      EXPECT_EQ(file.Segment(static_cast<std::uint8_t>(k + 1)), KeySegment{});
    }
  }
  // Neither setting the objects up nor letting them go out of scope reaches the record manager.
  EXPECT_TRUE(engine.Calls().empty());
}

// The failure is used up by the first Make, so the second succeeds without any reset. The handler
// hears nothing: the caller has only the null result to go by.
TEST_F(RecfileOpen, MakeYieldsNothingWhenTheObjectCannotBeAllocated) {
  FailAllocationAfter(1);
  EXPECT_EQ(RecordFile::Make("A.ERR", &handler, nullptr, 0), nullptr);
  const auto file = RecordFile::Make("A.ERR", &handler, nullptr, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->FileName().View(), "A.ERR");
  EXPECT_TRUE(handler.calls.empty());
}

// The file name travels as key, the open mode as key number and the owner name as data. The owner
// is cut to 8 characters, "ABCDEFGHIJ" to "ABCDEFGH", and goes without a closing zero: its length
// is carried by the data length alone.
TEST_F(RecfileOpen, OpenHandsOverNameOwnerAndModeThenReadsStatistics) {
  const struct {
    std::string name;
    std::string owner;
    std::int8_t mode;
    std::string ownerSent;
  } rows[] = {
      {"ERRORS.ERR", "", 0, ""},
      {std::string(254, 'p'), "ABCDEFGHIJ", -2, "ABCDEFGH"},
      {"B.ERR", "abc", 1, "abc"},
  };
  for (const auto& row : rows) {
    FakeRecordManager scoped;
    RecordFile file(row.name, &handler, nullptr, 0);
    scoped.Answer(BTR_SUCCESS);
    scoped.Answer({BTR_SUCCESS, EditorStatistics(), {}, {}});
    file.Open(row.mode, row.owner);
    ASSERT_EQ(scoped.Calls().size(), 2u) << row.name;
    const RecordedCall& open = scoped.Calls()[0];
    EXPECT_EQ(open.Operation, 0);
    EXPECT_EQ(open.PositionBlock, file.PositionBlock().data());
    EXPECT_EQ(open.Key, NameAndZero(row.name));
    // The longest name here gives 254 + 1 = 255, the most an 8-bit key length can say.
    EXPECT_EQ(open.KeyLength, row.name.size() + 1);
    EXPECT_EQ(open.KeyNumber, row.mode);
    EXPECT_EQ(open.DataLengthIn, row.ownerSent.size());
    EXPECT_EQ(open.Data, Bytes(row.ownerSent.begin(), row.ownerSent.end()));
    const RecordedCall& stat = scoped.Calls()[1];
    EXPECT_EQ(stat.Operation, 15);
    EXPECT_EQ(stat.PositionBlock, file.PositionBlock().data());
    // The whole buffer is offered, 16 + 24 * 16 + 265 = 665 bytes, so the statistics of the
    // fullest layout fit.
    EXPECT_EQ(stat.DataLengthIn, 665);
    EXPECT_EQ(stat.KeyLength, 128);
    EXPECT_EQ(stat.KeyNumber, 0);
    // The statistics land in the buffer the open used.
    EXPECT_EQ(stat.DataBuffer, open.DataBuffer);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetStatus(), BTR_SUCCESS);
  }
}

// The first segment has flag 0x10 and so shares key 0 with the second: 4 + 6 = 10 bytes. The third
// is key 1 with 2 bytes. The key buffer is sized for the longer key, 10.
TEST_F(RecfileOpen, OpenTakesTheKeyLayoutFromTheStatistics) {
  RecordFile file("TWO.KEYS", &handler, nullptr, 0);
  OpenWith(file, StatisticsImage(
                     120, 2, 0,
                     {{1, 4, 0x10 | 0x02, 0, 0}, {10, 6, 0x02, 10, 0x20}, {30, 2, 0x01, 1, 0}}));
  EXPECT_EQ(file.IndexCount(), 2);
  EXPECT_EQ(file.SegmentCount(), 3);
  EXPECT_EQ(file.FirstSegment(0), 1);
  EXPECT_EQ(file.FirstSegment(1), 3);
  EXPECT_EQ(file.FirstSegment(2), 0);
  EXPECT_EQ(file.KeyBufferSize(), 10);
  EXPECT_EQ(file.RecordLength(), 120);
  EXPECT_FALSE(file.VariableLength());
  // The sixth value is 0 for each segment read this way; the statistics supply only the first
  // five.
  EXPECT_EQ(file.Segment(1), (KeySegment{1, 4, 0x12, 0, 0, 0}));
  EXPECT_EQ(file.Segment(2), (KeySegment{10, 6, 0x02, 10, 0x20, 0}));
  EXPECT_EQ(file.Segment(3), (KeySegment{30, 2, 0x01, 1, 0, 0}));
  EXPECT_EQ(file.Segment(4), KeySegment{});
  EXPECT_EQ(file.PendingKeyLength(), 0);
  ASSERT_NE(file.KeyBuffer(), nullptr);
  EXPECT_TRUE(AllBytesAre(file.KeyBuffer(), 10, ' '));
  ASSERT_NE(file.DataBuffer(), nullptr);
  // Records of fixed length get a buffer of exactly the record length.
  EXPECT_EQ(file.DataBufferSize(), 120);
  EXPECT_TRUE(AllBytesAre(file.DataBuffer(), 120, ' '));
}

// Bit 0x01 of the file flags alone decides: 0x03 counts as variable and 0x02 does not. The record
// length of a variable file is not an upper limit for its records, so the buffer gets 16384 bytes
// instead of 984.
TEST_F(RecfileOpen, OwnedBufferSizeFollowsTheRecordKind) {
  const struct {
    std::uint16_t fileFlags;
    bool variable;
    std::uint16_t expectedSize;
  } rows[] = {{0x00, false, 984}, {0x01, true, 16384}, {0x03, true, 16384}, {0x02, false, 984}};
  for (const auto& row : rows) {
    FakeRecordManager scoped;
    RecordFile file("F.ERR", &handler, nullptr, 0);
    scoped.Answer(BTR_SUCCESS);
    scoped.Answer(
        {BTR_SUCCESS, StatisticsImage(984, 1, row.fileFlags, {{1, 2, 0x100, 1, 0}}), {}, {}});
    file.Open(0, "");
    EXPECT_EQ(file.VariableLength(), row.variable) << row.fileFlags;
    EXPECT_EQ(file.DataBufferSize(), row.expectedSize) << row.fileFlags;
    ASSERT_NE(file.DataBuffer(), nullptr);
    EXPECT_TRUE(AllBytesAre(file.DataBuffer(), row.expectedSize, ' '));
  }
}

// With a longest key of 0 bytes there is nothing to allocate, so the key buffer stays null even
// after a successful Open. The data buffer is still made, from the record length.
TEST_F(RecfileOpen, StatisticsWithNoKeyGiveNoKeyBuffer) {
  RecordFile file("NOKEY.DAT", &handler, nullptr, 0);
  OpenWith(file, StatisticsImage(50, 0, 0, {}));
  EXPECT_EQ(file.SegmentCount(), 0);
  EXPECT_EQ(file.IndexCount(), 0);
  EXPECT_EQ(file.KeyBufferSize(), 0);
  EXPECT_EQ(file.KeyBuffer(), nullptr);
  EXPECT_EQ(file.FirstSegment(0), 0);
  EXPECT_EQ(file.DataBufferSize(), 50);
}

// The lender's size stands although the records have only 500 bytes, and the blanking covers the
// full 984 bytes lent, not just one record.
TEST_F(RecfileOpen, LentBufferIsBlankedAndKeepsItsSize) {
  std::array<std::uint8_t, 984> lent;
  lent.fill('x');
  RecordFile file("LENT.ERR", &handler, lent.data(), lent.size());
  OpenWith(file, StatisticsImage(500, 1, 0, {{1, 2, 0x100, 1, 0}}));
  EXPECT_EQ(file.DataBuffer(), lent.data());
  EXPECT_EQ(file.DataBufferSize(), 984);
  EXPECT_EQ(file.RecordLength(), 500);
  EXPECT_FALSE(file.OwnsDataBuffer());
  EXPECT_TRUE(AllBytesAre(lent.data(), lent.size(), ' '));
}

// After AddKey, Open takes only the key count, the record length and the variable flag from the
// statistics. The segments, their key and the key buffer size stay as defined: 21 + 4 = 25,
// although the statistics speak of a 100-byte key. The key count of 3 can therefore exceed the
// keys that have a first segment.
TEST_F(RecfileOpen, DefinedLayoutSurvivesOpen) {
  RecordFile file("DEFINED.DAT", &handler, nullptr, 0);
  file.AddKey(3, 21, 0x10, 10, 0, 2);
  file.AddKey(30, 4, 0, 0, 0, 1);
  // Statistics that disagree with the layout defined above.
  OpenWith(file,
           StatisticsImage(200, 3, 0x01, {{1, 2, 0, 1, 0}, {5, 8, 0, 0, 0}, {40, 100, 0, 0, 0}}));
  EXPECT_EQ(file.IndexCount(), 3);
  EXPECT_EQ(file.RecordLength(), 200);
  EXPECT_TRUE(file.VariableLength());
  EXPECT_EQ(file.SegmentCount(), 2);
  EXPECT_EQ(file.FirstSegment(0), 1);
  EXPECT_EQ(file.FirstSegment(1), 0);
  EXPECT_EQ(file.KeyBufferSize(), 25);
  EXPECT_EQ(file.Segment(1), (KeySegment{3, 21, 0x10, 10, 0, 2}));
  EXPECT_EQ(file.Segment(2), (KeySegment{30, 4, 0, 0, 0, 1}));
  EXPECT_EQ(file.Segment(3), KeySegment{});
  EXPECT_EQ(file.DataBufferSize(), 16384);
}

// A second open of the same object is not the system's way, but it must
// neither shrink the key buffer size nor lose the first buffers.
TEST_F(RecfileOpen, KeyBufferSizeOnlyGrows) {
  // The first layout needs 12 bytes and the second 4. The size stays at 12 while the segment
  // itself takes the new length, so the size is a maximum over the opens and not the length of the
  // current key.
  RecordFile file("AGAIN.DAT", &handler, nullptr, 0);
  OpenWith(file, StatisticsImage(30, 1, 0, {{1, 12, 0, 0, 0}}));
  // The close has to succeed, because an Open on an object that is still open does nothing.
  engine.Answer(BTR_SUCCESS);
  file.Close();
  ASSERT_FALSE(file.IsOpen());
  OpenWith(file, StatisticsImage(30, 1, 0, {{1, 4, 0, 0, 0}}));
  EXPECT_EQ(file.Segment(1).Length, 4);
  EXPECT_EQ(file.KeyBufferSize(), 12);
  ASSERT_NE(file.KeyBuffer(), nullptr);
  EXPECT_TRUE(AllBytesAre(file.KeyBuffer(), 12, ' '));
}

TEST_F(RecfileOpen, OpenWhenOpenAndCloseWhenClosedMakeNoCall) {
  RecordFile closed("NEVER.ERR", &handler, nullptr, 0);
  // A refused open leaves a recognisable status behind. The Close that follows has nothing to
  // close and must not replace it with success.
  engine.Answer(BTR_FILE_NOT_FOUND);
  closed.Open(0, "");
  ASSERT_EQ(closed.GetStatus(), BTR_FILE_NOT_FOUND);
  closed.Close();
  EXPECT_EQ(closed.GetStatus(), BTR_FILE_NOT_FOUND);

  RecordFile file("OPEN.ERR", &handler, nullptr, 0);
  OpenWith(file, EditorStatistics());
  // The same idea for an open file: a status other than success shows that the second Open leaves
  // it alone, and the unchanged key buffer address shows that no buffer was made anew.
  engine.Answer(BTR_KEY_NOT_FOUND);
  file.GetRecord(BTR_OP_GET_EQUAL, 0);
  ASSERT_EQ(file.GetStatus(), BTR_KEY_NOT_FOUND);
  const auto* keyBuffer = file.KeyBuffer();
  file.Open(0, "");
  EXPECT_EQ(file.GetStatus(), BTR_KEY_NOT_FOUND);
  EXPECT_EQ(file.KeyBuffer(), keyBuffer);
  // The first open belongs to the refused object. Neither the second Open nor the Close without an
  // open file adds an entry.
  EXPECT_EQ(engine.Operations(),
            (std::vector<std::uint16_t>{BTR_OP_OPEN, BTR_OP_OPEN, BTR_OP_STAT, BTR_OP_GET_EQUAL}));
}

// Statistics are asked for only after an open that succeeded, and the buffer is blanked only after
// those were read. The lent bytes therefore keep their 'x' and the record length stays 0.
TEST_F(RecfileOpen, RefusedOpenChangesNothingButStatus) {
  std::array<std::uint8_t, 16> lent;
  lent.fill('x');
  RecordFile file("MISSING.ERR", &handler, lent.data(), lent.size());
  engine.Answer(BTR_FILE_NOT_FOUND);
  file.Open(0, "");
  EXPECT_EQ(file.GetStatus(), BTR_FILE_NOT_FOUND);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(engine.Operations(), (std::vector<std::uint16_t>{BTR_OP_OPEN}));
  EXPECT_EQ(handler.calls, (std::vector<HandledCall>{{12, 0, "MISSING.ERR"}}));
  EXPECT_EQ(reporter.reports.size(), 1u);
  EXPECT_TRUE(AllBytesAre(lent.data(), lent.size(), 'x'));
  EXPECT_EQ(file.RecordLength(), 0);
}

// A path longer than the record manager takes reaches it relative to the
// working folder when it lies below it; one that fits neither way is never
// cut to a shorter one, which might name another file: open and create
// refuse it with 11, reported once, without a call.
TEST_F(RecfileOpen, ALongPathGoesBelowTheWorkingFolderOrIsRefusedWhole) {
  testsupport::TempDir dir;
  // The working folder belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const std::filesystem::path working = std::filesystem::current_path();
  // Three names of 100 characters: each is short enough for a folder, but together they exceed the
  // longest path.
  const std::filesystem::path deep =
      dir.Path() / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  const std::string below = (deep / "x.err").string();
  // This one branches off beside the working folder, so no shorter form of it lies below that
  // folder.
  const std::string elsewhere =
      (dir.Path() / std::string(100, 'a') / std::string(200, 'z')).string();
  ASSERT_GT(below.size(), RecordFile::MaxPathLength);
  ASSERT_GT(elsewhere.size(), RecordFile::MaxPathLength);
  EXPECT_EQ(RecordFile::PathForRecordManager(below), "x.err");
  EXPECT_EQ(RecordFile::PathForRecordManager(elsewhere), std::nullopt);
  {
    RecordFile file(below, &handler, nullptr, 0);
    EXPECT_EQ(file.FileName().View(), "x.err");
    // The status does not matter here; the call is wanted for the name it carries.
    engine.Answer(BTR_FILE_NOT_FOUND);
    file.Open(0, "");
    ASSERT_EQ(engine.Calls().size(), 1u);
    EXPECT_EQ(engine.Calls()[0].Key, NameAndZero("x.err"));
  }
  RecordFile file(elsewhere, &handler, nullptr, 0);
  // The object keeps the first 255 characters, which serve the handler's messages only. No answer
  // is scripted for what follows, so a call made with the cut name would fail the test.
  EXPECT_EQ(file.FileName().View(), elsewhere.substr(0, 255));
  file.Open(0, "");
  EXPECT_EQ(file.GetStatus(), BTR_INVALID_FILE_NAME);
  EXPECT_FALSE(file.IsOpen());
  file.AddKey(1, 2, 0, 0, 0, 0);
  file.Create(0, 984, 1024, 0, -1);
  EXPECT_EQ(file.GetStatus(), BTR_INVALID_FILE_NAME);
  // The one call is that of the first object; Open and Create on the second made none.
  EXPECT_EQ(engine.Calls().size(), 1u);
  ASSERT_EQ(handler.calls.size(), 3u);
  EXPECT_EQ(handler.calls[1], (HandledCall{11, BTR_OP_OPEN, elsewhere.substr(0, 255)}));
  EXPECT_EQ(handler.calls[2], (HandledCall{11, BTR_OP_CREATE, elsewhere.substr(0, 255)}));
  std::filesystem::current_path(working);
}

TEST_F(RecfileOpen, FailedStatisticsLeaveTheFileOpenAndUnread) {
  std::array<std::uint8_t, 16> lent;
  lent.fill('x');
  RecordFile file("STAT.ERR", &handler, lent.data(), lent.size());
  engine.Answer(BTR_SUCCESS);
  // The answer carries usable statistics along with its error. The status decides, so none of the
  // bytes may find their way into the layout.
  engine.Answer({BTR_IO_ERROR, EditorStatistics(), {}, {}});
  file.Open(0, "");
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetStatus(), BTR_IO_ERROR);
  EXPECT_EQ(file.IndexCount(), 0);
  EXPECT_EQ(file.RecordLength(), 0);
  EXPECT_EQ(file.SegmentCount(), 0);
  EXPECT_EQ(file.KeyBufferSize(), 0);
  EXPECT_EQ(file.KeyBuffer(), nullptr);
  EXPECT_TRUE(AllBytesAre(lent.data(), lent.size(), 'x'));
  // The open is heard as a success, then the failure under operation 15, so the two steps can be
  // told apart.
  EXPECT_EQ(handler.calls, (std::vector<HandledCall>{{0, 0, "STAT.ERR"}, {2, 15, "STAT.ERR"}}));
  // Only a close releases it.
  engine.Answer(BTR_SUCCESS);
  // The file is open as far as the record manager is concerned, which is why IsOpen stays true and
  // Close makes a call.
  file.Close();
  EXPECT_FALSE(file.IsOpen());
}

// Statistics that describe more keys or segments than the layout holds
// would run past it: refused before any field changes.
TEST_F(RecfileOpen, StatisticsBeyondTheLayoutAreRefused) {
  // Each of the 24 segments is chained to the next, so the one key would go on into a segment 25
  // that the layout has no room for.
  std::vector<SegmentImage> chained(24, SegmentImage{1, 1, 0x10, 0, 0});
  const struct {
    const char* what;
    Bytes statistics;
  } rows[] = {
      {"25 keys", StatisticsImage(100, 25, 0, std::vector<SegmentImage>(24, {1, 1, 0, 0, 0}))},
      {"a key chained past 24 segments", StatisticsImage(100, 1, 0, chained)},
      {"255 keys", StatisticsImage(100, 0xFF, 0, {})},
  };
  for (const auto& row : rows) {
    FakeRecordManager scoped;
    // No reporter is given, so the fixture's list of reports stays out of this and only the
    // handler's own record is looked at.
    RecordingHandler recording(nullptr);
    RecordFile file("BAD.DAT", &recording, nullptr, 0);
    scoped.Answer(BTR_SUCCESS);
    scoped.Answer({BTR_SUCCESS, row.statistics, {}, {}});
    file.Open(0, "");
    // The record manager answered success; 26 is set by the layer itself after it has looked at
    // the counts, and is passed to the handler under the statistics operation.
    EXPECT_EQ(file.GetStatus(), BTR_INVALID_KEY_COUNT) << row.what;
    EXPECT_TRUE(file.IsOpen()) << row.what;
    EXPECT_EQ(file.IndexCount(), 0) << row.what;
    EXPECT_EQ(file.SegmentCount(), 0) << row.what;
    EXPECT_EQ(file.KeyBuffer(), nullptr) << row.what;
    EXPECT_EQ(file.DataBuffer(), nullptr) << row.what;
    EXPECT_EQ(recording.calls.back(), (HandledCall{26, 15, "BAD.DAT"})) << row.what;
  }
}

// The fullest layout that fits: 24 keys of one segment each.
TEST_F(RecfileOpen, TwentyFourKeysFitExactly) {
  std::vector<SegmentImage> segments;
  // Positions run 1, 3, 5 up to 2 * 24 - 1 = 47, each 2 bytes long, so the last key ends exactly
  // with the 48-byte record.
  for (std::uint16_t n = 1; n <= 24; ++n)
    segments.push_back({static_cast<std::uint16_t>(2 * n - 1), 2, 0, 1, 0});
  RecordFile file("FULL.DAT", &handler, nullptr, 0);
  OpenWith(file, StatisticsImage(48, 24, 0, segments));
  EXPECT_EQ(file.SegmentCount(), 24);
  EXPECT_EQ(file.FirstSegment(23), 24);
  EXPECT_EQ(file.Segment(24).Position, 47);
}

// Open asks for an owned data buffer first and for the key buffer second, so the number of the
// failing allocation picks the buffer that is missing. With a lent buffer the key buffer is the
// first request. A missing data buffer does not stop the key buffer from being made.
TEST_F(RecfileOpen, AllocationFailureIsOutOfMemoryHeardOnce) {
  std::array<std::uint8_t, 984> lent;
  const struct {
    const char* what;
    bool lend;
    unsigned failing;
    bool dataBufferMissing;
  } rows[] = {
      {"owned data buffer", false, 1, true},
      {"key buffer beside an owned data buffer", false, 2, false},
      {"key buffer beside a lent data buffer", true, 1, false},
  };
  for (const auto& row : rows) {
    FakeRecordManager scoped;
    RecordingHandler recording(&reporter);
    reporter.answers = {ReportDecision::Retry};  // even Retry repeats nothing
    lent.fill('x');
    RecordFile file("MEMORY.ERR", &recording, row.lend ? lent.data() : nullptr,
                    static_cast<std::uint16_t>(lent.size()));
    scoped.Answer(BTR_SUCCESS);
    scoped.Answer({BTR_SUCCESS, EditorStatistics(), {}, {}});
    // Set just before Open, so the count starts with Open's own requests.
    FailAllocationAfter(row.failing);
    file.Open(0, "");
    EXPECT_EQ(file.GetStatus(), BTR_OUT_OF_MEMORY) << row.what;
    EXPECT_TRUE(file.IsOpen()) << row.what;
    EXPECT_EQ(scoped.Calls().size(), 2u) << row.what;
    // The open and the statistics are each heard as a success, then 120 is heard once under
    // operation 0. The scripted Retry leads to no further call and no second allocation.
    EXPECT_EQ(recording.calls,
              (std::vector<HandledCall>{
                  {0, 0, "MEMORY.ERR"}, {0, 15, "MEMORY.ERR"}, {120, 0, "MEMORY.ERR"}}))
        << row.what;
    // Exactly one of the two buffers is missing in each row, so the two checks are opposites of
    // each other.
    EXPECT_EQ(file.DataBuffer() == nullptr, row.dataBufferMissing) << row.what;
    // The block that was had stays; nothing is blanked.
    EXPECT_EQ(file.KeyBuffer() == nullptr, !row.dataBufferMissing) << row.what;
    if (row.lend) {
      EXPECT_TRUE(AllBytesAre(lent.data(), lent.size(), 'x')) << row.what;
    }

    // A missing buffer is never handed over with a length.
    scoped.Answer(BTR_END_OF_FILE);
    file.GetRecord(BTR_OP_GET_NEXT, 0);
    ASSERT_EQ(scoped.Calls().size(), 3u);
    // The statistics were accepted, so the key size is known to be 2 and the record size 984. The
    // lengths sent must follow the buffers actually present and not those sizes.
    EXPECT_EQ(scoped.Calls()[2].KeyLength, file.KeyBuffer() ? 2 : 0) << row.what;
    EXPECT_EQ(scoped.Calls()[2].DataLengthIn, file.DataBuffer() ? 984 : 0) << row.what;
    const std::int16_t value = 7;
    // Each of these three calls writes to a buffer that may be null in some row. They have to pass
    // it over quietly, and the status left by the read stays.
    file.BuildKey({ValueBytes(value)});
    file.ClearRecord();
    file.NormalizeKeyFields();
    EXPECT_EQ(file.GetStatus(), BTR_END_OF_FILE) << row.what;
    reporter.answers.clear();
  }
}

// A close that finds the record in use is tried again within the same Close. The first answer
// leaves EF BE in the scratch word and 9 in the length word; if these were not reset, the second
// attempt would hand them back to the record manager.
TEST_F(RecfileOpen, CloseZeroesItsScratchWordBeforeEachAttempt) {
  RecordFile file("CLOSE.ERR", &handler, nullptr, 0);
  OpenWith(file, EditorStatistics());
  engine.Answer({BTR_RECORD_IN_USE, {0xEF, 0xBE}, 9, {}});
  engine.Answer({BTR_SUCCESS, {0x34, 0x12}, 3, {}});
  file.Close();
  ASSERT_EQ(engine.Calls().size(), 4u);
  // Calls 0 and 1 are the open and the statistics, so i - 1 numbers the attempts 1 and 2.
  for (std::size_t i : {2u, 3u}) {
    const RecordedCall& close = engine.Calls()[i];
    EXPECT_EQ(close.Operation, 1);
    EXPECT_EQ(close.CloseWord, 0) << "attempt " << i - 1;
    EXPECT_EQ(close.DataLengthIn, 0) << "attempt " << i - 1;
    // The scratch word serves as data buffer and key buffer at once, with both lengths 0.
    EXPECT_TRUE(close.KeyIsDataBuffer);
    EXPECT_EQ(close.KeyLength, 0);
    EXPECT_EQ(close.KeyNumber, 0);
    EXPECT_EQ(close.PositionBlock, file.PositionBlock().data());
  }
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetStatus(), BTR_SUCCESS);
}

// The open state ends only with a close that succeeded. Had the failed one cleared it, the second
// Close would take the file for closed, make no call and leave it open in the record manager.
TEST_F(RecfileOpen, FailedCloseKeepsTheFileOpenForAnotherTry) {
  RecordFile file("STUCK.ERR", &handler, nullptr, 0);
  OpenWith(file, EditorStatistics());
  // Status 17 is not tried again: one answer is scripted and one call is made for each Close.
  engine.Answer(17);
  file.Close();
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetStatus(), 17);
  engine.Answer(BTR_SUCCESS);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(engine.Operations(),
            (std::vector<std::uint16_t>{BTR_OP_OPEN, BTR_OP_STAT, BTR_OP_CLOSE, BTR_OP_CLOSE}));
}

// Done frees the buffers without a call, closed or not.
TEST_F(RecfileOpen, DoneMakesNoCall) {
  {
    // The inner block ends the object's life while the file still counts as open, since its close
    // was refused. A further close from the destructor would find no scripted answer and would
    // show up in the list of operations below.
    RecordFile file("DONE.ERR", &handler, nullptr, 0);
    OpenWith(file, EditorStatistics());
    engine.Answer(17);
    file.Close();
  }
  EXPECT_EQ(engine.Operations(),
            (std::vector<std::uint16_t>{BTR_OP_OPEN, BTR_OP_STAT, BTR_OP_CLOSE}));
}

}  // namespace
}  // namespace recfiletest
