// AddKey and the create buffer, byte for byte, with and without an
// alternate collating sequence.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/recfile/record_file_fixture.h"
#include "tests/support/temp_dir.h"

namespace recfiletest {
namespace {

using RecfileLayout = RecordFileTest;
using Bytes = std::vector<std::uint8_t>;

// The fields AddKey and Create may touch, to show what they leave alone.
struct LayoutSnapshot {
  // Takes its values through the public accessors before a step under test. A second snapshot
  // taken afterwards then compares equal only if that step left the whole layout alone.
  explicit LayoutSnapshot(const RecordFile& f)
      : segmentCount(f.SegmentCount()),
        indexCount(f.IndexCount()),
        keyBufferSize(f.KeyBufferSize()),
        pendingKeyLength(f.PendingKeyLength()),
        dataLength(f.DataLength()),
        recordLength(f.RecordLength()),
        status(f.GetStatus()),
        isOpen(f.IsOpen()),
        keyBuffer(f.KeyBuffer()),
        dataBuffer(f.DataBuffer()) {
    // Segments are numbered from 1 and keys from 0, so one loop reads segment n and key n - 1. It
    // covers the unused slots too, so a stray write past the last defined segment shows up as a
    // difference.
    for (std::uint8_t n = 1; n <= RecordFile::MaxKeySegments; ++n) {
      segments.push_back(f.Segment(n));
      firstSegments.push_back(f.FirstSegment(static_cast<std::uint8_t>(n - 1)));
    }
  }
  // The comparison goes member by member. The two buffers compare by address, so a buffer that was
  // replaced counts as a change while one whose bytes were altered does not.
  bool operator==(const LayoutSnapshot&) const = default;

  std::uint8_t segmentCount, indexCount, keyBufferSize, pendingKeyLength;
  std::uint16_t dataLength, recordLength;
  std::int16_t status;
  bool isOpen;
  const std::uint8_t* keyBuffer;
  const std::uint8_t* dataBuffer;
  std::vector<KeySegment> segments;
  std::vector<std::uint8_t> firstSegments;
};

// Binary mode keeps a byte such as 0x0A from being translated on the way out. The stream closes
// when the function returns, so the content is on file before Create reads it.
void WriteFile(const std::string& path, const Bytes& content) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
}

// Byte i holds i + 1 in eight bits: the first is 1, index 255 wraps to 0 and index 264 holds 9.
// Starting at 1 keeps real content apart from zero padding.
Bytes Counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i + 1);
  return bytes;
}

TEST_F(RecfileLayout, EditorKeyAndItsCreateBuffer) {
  RecordFile file("BTRIEVE.ERR", &handler, nullptr, 0);
  file.AddKey(1, 2, 0x0100, 1, 0, 0);
  EXPECT_EQ(file.SegmentCount(), 1);
  EXPECT_EQ(file.IndexCount(), 1);
  EXPECT_EQ(file.FirstSegment(0), 1);
  EXPECT_EQ(file.KeyBufferSize(), 2);
  EXPECT_EQ(file.PendingKeyLength(), 0);
  EXPECT_FALSE(file.UseStatLayout());
  EXPECT_EQ(file.Segment(1), (KeySegment{1, 2, 0x0100, 1, 0, 0}));

  // Taken after AddKey and before Create, so the comparison at the end covers Create alone.
  const LayoutSnapshot before(file);
  engine.Answer(BTR_SUCCESS);
  file.Create(0, 984, 1024, 0, -1);
  ASSERT_EQ(engine.Calls().size(), 1u);
  const RecordedCall& create = engine.Calls()[0];
  EXPECT_EQ(create.Operation, 14);
  EXPECT_EQ(create.PositionBlock, file.PositionBlock().data());
  // 16 bytes of file specification and 16 for the one segment.
  EXPECT_EQ(create.DataLengthIn, 32);
  // Words go low byte first: the record length 984 is 0x03D8 and is sent as D8 03, the page size
  // 1024 as 00 04. The second block repeats the AddKey arguments, with position 1, length 2 and
  // flags 0x0100 sent as 00 01.
  EXPECT_EQ(create.Data,
            (Bytes{0xD8, 0x03, 0x00, 0x04, 0x01, 0x00, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0,
                   0x01, 0x00, 0x02, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0x01, 0x00, 0, 0, 0, 0}));
  EXPECT_EQ(create.Key, (Bytes{'B', 'T', 'R', 'I', 'E', 'V', 'E', '.', 'E', 'R', 'R', 0}));
  // Eleven characters and the closing zero.
  EXPECT_EQ(create.KeyLength, 12);
  EXPECT_EQ(create.KeyNumber, -1);
  // The handler hears of a success as well, with status 0.
  EXPECT_EQ(handler.calls, (std::vector<HandledCall>{{0, 14, "BTRIEVE.ERR"}}));
  // Create neither opens the file nor changes the layout or the buffers.
  EXPECT_EQ(LayoutSnapshot(file), before);

  OpenWith(file, EditorStatistics());
  EXPECT_TRUE(file.IsOpen());
}

// Flag 0x10 ties a segment to the one after it. 0x0012 carries it, so segments 1 and 2 form key 0
// with 4 + 6 = 10 bytes; 0x0002 ends that key, and segment 3 is key 1 with 2 bytes. The key buffer
// takes the longest key, 10, not the sum.
TEST_F(RecfileLayout, TwoKeysWithSegments) {
  RecordFile file("TWO.DAT", &handler, nullptr, 0);
  file.AddKey(1, 4, 0x0012, 0, 0x00, 0);
  file.AddKey(10, 6, 0x0002, 10, 0x20, 1);
  file.AddKey(0x1234, 2, 0x0109, 1, 0xFF, 2);
  EXPECT_EQ(file.FirstSegment(0), 1);
  EXPECT_EQ(file.FirstSegment(1), 3);
  // Zero stands for "no such key", which works because segment numbers start at 1.
  EXPECT_EQ(file.FirstSegment(2), 0);
  EXPECT_EQ(file.IndexCount(), 2);
  EXPECT_EQ(file.SegmentCount(), 3);
  EXPECT_EQ(file.KeyBufferSize(), 10);
  EXPECT_EQ(file.Segment(2), (KeySegment{10, 6, 0x0002, 10, 0x20, 1}));

  engine.Answer(BTR_SUCCESS);
  // The first argument lands in bytes 10 and 11 of the specification, the fourth in bytes 14 and
  // 15. The last one travels as the key number and not in the buffer.
  file.Create(0x0001, 0x0102, 512, 7, 3);
  ASSERT_EQ(engine.Calls().size(), 1u);
  // Justification is the layer's own and never reaches the file.
  EXPECT_EQ(engine.Calls()[0].Data,
            (Bytes{0x02, 0x01, 0x00, 0x02, 0x02, 0x00, 0, 0, 0, 0, 0x01, 0x00, 0, 0, 0x07, 0x00,
                   0x01, 0x00, 0x04, 0x00, 0x12, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0,    0,
                   0x0A, 0x00, 0x06, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0x0A, 0x20, 0, 0, 0,    0,
                   0x34, 0x12, 0x02, 0x00, 0x09, 0x01, 0, 0, 0, 0, 0x01, 0xFF, 0, 0, 0,    0}));
  EXPECT_EQ(engine.Calls()[0].KeyNumber, 3);
}

// The last segment still has flag 0x10 set, so its key is left open. Its 3 bytes wait in the
// pending length, and neither the key count nor the key buffer size includes them, although the
// key's first segment is already noted.
TEST_F(RecfileLayout, UnfinishedLastKeyIsSentButNotCounted) {
  RecordFile file("OPEN.END", &handler, nullptr, 0);
  file.AddKey(1, 2, 0, 1, 0, 0);
  file.AddKey(5, 3, 0x10, 0, 0, 0);
  EXPECT_EQ(file.SegmentCount(), 2);
  EXPECT_EQ(file.IndexCount(), 1);
  EXPECT_EQ(file.KeyBufferSize(), 2);
  EXPECT_EQ(file.PendingKeyLength(), 3);
  EXPECT_EQ(file.FirstSegment(1), 2);
  engine.Answer(BTR_SUCCESS);
  file.Create(0, 10, 512, 0, 0);
  const RecordedCall& create = engine.Calls().at(0);
  // 16 + 2 * 16: both segments are sent, while the key count in byte 4 says 1.
  EXPECT_EQ(create.DataLengthIn, 48);
  EXPECT_EQ(create.Data[4], 1);
  EXPECT_EQ(create.Data[32], 5);
  EXPECT_EQ(create.Data[34], 3);
  EXPECT_EQ(create.Data[36], 0x10);
}

// In the second row each segment is chained to the next, so no key is ever finished and the count
// stays 0. The extra AddKey calls carry no chain flag; were they not ignored, they would end that
// key and raise the count to 1.
TEST_F(RecfileLayout, SegmentsBeyondTwentyFourAreIgnored) {
  const struct {
    const char* what;
    std::uint16_t flags;
    std::uint8_t keys;
  } rows[] = {{"24 keys of one segment", 0, 24}, {"one key of 24 segments", 0x10, 0}};
  for (const auto& row : rows) {
    RecordFile file("FULL.DAT", &handler, nullptr, 0);
    for (std::uint16_t n = 1; n <= 24; ++n)
      file.AddKey(n, 1, row.flags, 0, 0, 0);
    EXPECT_EQ(file.SegmentCount(), 24) << row.what;
    EXPECT_EQ(file.IndexCount(), row.keys) << row.what;
    const LayoutSnapshot full(file);
    file.AddKey(99, 9, 0, 0, 0, 0);
    file.AddKey(98, 8, 0, 0, 0, 0);
    EXPECT_EQ(LayoutSnapshot(file), full) << row.what;
  }
  EXPECT_TRUE(engine.Calls().empty());
}

// Key lengths add up in eight bits, as the field that holds them.
TEST_F(RecfileLayout, KeyLengthWrapsAt256) {
  // 200 + 100 = 300, and 300 - 256 = 44.
  RecordFile file("WIDE.DAT", &handler, nullptr, 0);
  file.AddKey(1, 200, 0x10, 0, 0, 0);
  file.AddKey(201, 100, 0, 0, 0, 0);
  EXPECT_EQ(file.KeyBufferSize(), 44);
}

TEST_F(RecfileLayout, CreateWithoutKeysSendsTheFileSpecificationOnly) {
  RecordFile file("EMPTY.DAT", &handler, nullptr, 0);
  engine.Answer(BTR_SUCCESS);
  file.Create(0, 100, 1024, 0, 0);
  const RecordedCall& create = engine.Calls().at(0);
  EXPECT_EQ(create.DataLengthIn, 16);
  EXPECT_EQ(create.Data, (Bytes{100, 0, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Without an AddKey the object stays ready to take its layout from the statistics of a later
  // Open.
  EXPECT_TRUE(file.UseStatLayout());
}

TEST_F(RecfileLayout, CollatingSequenceFile) {
  testsupport::TempDir dir;
  const std::string hundred = dir.File("UPPER.ALT");
  WriteFile(hundred, Counting(100));
  const std::string longer = dir.File("LONG.ALT");
  WriteFile(longer, Counting(300));
  const std::string empty = dir.File("EMPTY.ALT");
  WriteFile(empty, {});
  const std::string readOnly = dir.File("SHARED.ALT");
  WriteFile(readOnly, Counting(265));
  // Nothing is written to it: a file that may only be read serves.
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);

  // A sequence occupies 265 bytes in the buffer whatever the file's size: a shorter file is filled
  // up with zeros, a longer one is cut.
  Bytes hundredThenZeros = Counting(100);
  hundredThenZeros.resize(265, 0);
  const struct {
    std::string name;
    bool read;
    Bytes appended;
  } rows[] = {
      {hundred, true, hundredThenZeros},
      {longer, true, Counting(265)},
      {empty, true, Bytes(265, 0)},
      {readOnly, true, Counting(265)},
      {dir.File("MISSING.ALT"), false, {}},
      // A zero byte would cut the path short and name another file.
      {hundred + std::string(1, '\0') + "x", false, {}},
  };
  for (const auto& row : rows) {
    FakeRecordManager scoped;
    RecordFile file(dir.File("NEW.DAT"), &handler, nullptr, 0);
    file.AddKey(1, 2, 0, 1, 0, 0);
    file.SetAcsFileName(row.name);
    scoped.Answer(BTR_SUCCESS);
    file.Create(0, 10, 512, 0, 0);
    const RecordedCall& create = scoped.Calls().at(0);
    // A sequence that cannot be read adds nothing, and Create still goes out with the 32 bytes of
    // specification and segment.
    ASSERT_EQ(create.DataLengthIn, row.read ? 32 + 265 : 32) << row.name;
    EXPECT_EQ(Bytes(create.Data.begin() + 32, create.Data.end()), row.appended) << row.name;
    // A sequence that was read clears the name; one that was not leaves it in place.
    EXPECT_EQ(file.AcsFileName().View(), row.read ? "" : row.name) << row.name;
    EXPECT_EQ(file.GetStatus(), BTR_SUCCESS);
  }
}

// 16 + 24 * 16 = 400 bytes of specification and segments, and 265 of sequence, make 665, the exact
// size of the buffer. A larger segment limit or sequence would need a larger buffer.
TEST_F(RecfileLayout, TwentyFourSegmentsAndACollatingSequenceFillTheBuffer) {
  testsupport::TempDir dir;
  WriteFile(dir.File("SEQ.ALT"), Counting(265));
  RecordFile file("BIG.DAT", &handler, nullptr, 0);
  for (std::uint16_t n = 1; n <= 24; ++n)
    file.AddKey(static_cast<std::uint16_t>(10 * n), 10, 0, 0, 0, 0);
  file.SetAcsFileName(dir.File("SEQ.ALT"));
  engine.Answer(BTR_SUCCESS);
  file.Create(0, 240, 4096, 0, 0);
  const RecordedCall& create = engine.Calls().at(0);
  ASSERT_EQ(create.DataLengthIn, RecordFile::SpecBufferSize);
  EXPECT_EQ(create.Data[4], 24);
  // Block 24 starts at 16 + 23 * 16 = 384, which is 16 * 24.
  EXPECT_EQ(create.Data[16 * 24], 240);  // position of segment 24
  EXPECT_EQ(Bytes(create.Data.begin() + 400, create.Data.end()), Counting(265));
}

TEST_F(RecfileLayout, RefusedCreateChangesOnlyTheStatus) {
  RecordFile file("EXISTS.ERR", &handler, nullptr, 0);
  file.AddKey(1, 2, 0x0100, 1, 0, 0);
  LayoutSnapshot expected(file);
  engine.Answer(BTR_FILE_EXISTS);
  file.Create(0, 984, 1024, 0, -1);
  EXPECT_EQ(file.GetStatus(), BTR_FILE_EXISTS);
  EXPECT_EQ(reporter.reports, (std::vector<HandledCall>{{59, 14, ""}}));
  // Only the status is altered in the earlier snapshot, so a change in some other field fails the
  // comparison.
  expected.status = 59;
  EXPECT_EQ(LayoutSnapshot(file), expected);
}

}  // namespace
}  // namespace recfiletest
