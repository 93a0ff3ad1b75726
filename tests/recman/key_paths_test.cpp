// Files with several keys of every type and flag, read back through the
// engine in key order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "internal/file_definition.h"
#include "internal/key_encoding.h"
#include "recman/btrcall.h"
#include "tests/recman/reference_order.h"
#include "tests/support/engine_file.h"
#include "tests/support/temp_dir.h"

namespace recmantest {
namespace {

using testsupport::CollatingSequence;
using testsupport::Create;
using testsupport::CreateBuffer;
using testsupport::EngineFile;
using testsupport::FileSpec;

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t RecordLength = 64;

// Turns the byte order round: 'a' (97) weighs 158 and 'b' (98) weighs 157, so 'b' sorts first.
std::array<std::uint8_t, 256> ReversedTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<std::uint8_t>(255 - i);
  return table;
}

// Key 0: a case-insensitive descending length-prefixed string, a 4-byte
// integer and a zero-terminated string by the collating table, duplicates
// allowed. Key 1: a unique modifiable unsigned binary. Key 2: a string with
// duplicates and a null value of blanks.
FileSpec MixedSpec() {
  // Positions count from 1, one more than the offsets RandomRecord writes: key 0 takes offsets 0
  // to 14 without a gap, key 1 takes 19 and 20, key 2 takes 29 to 31.
  FileSpec spec;
  spec.recordLength = RecordLength;
  spec.pageSize = 1024;
  spec.keys = {
      {{1, 6, 0x0101 | 0x0400 | 0x0040, 10}, {7, 4, 0x0101, 1}, {11, 5, 0x0101 | 0x0020, 11}},
      {{20, 2, 0x0102, 14}},
      {{30, 3, 0x0109, 0, ' '}},
  };
  spec.collatingSequence = CollatingSequence(ReversedTable());
  return spec;
}

// Gives each test a new file, open in file_, and parses the buffer it was made from into
// definition_, so that Expected orders records by the same keys and table.
class KeyPathsTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("MIXED.DAT");
    const Bytes buffer = CreateBuffer(MixedSpec());
    ASSERT_EQ(Create(path_, buffer), BTR_SUCCESS);
    const recman::ParsedDefinition parsed = recman::ParseDefinition(buffer);
    ASSERT_EQ(parsed.status, BTR_SUCCESS);
    definition_ = parsed.definition;
    ASSERT_EQ(file_.Open(path_), BTR_SUCCESS);
  }

  // serial must differ for each record in a file, as key 1 is unique; the other keys draw on few
  // values, so duplicates occur. The length byte, 0 to 5, never exceeds the five characters after
  // it.
  Bytes RandomRecord(std::mt19937& random, std::uint16_t serial) {
    constexpr std::uint8_t Letters[] = {'a', 'A', 'b', 'B', 'c', 0, 0xE9};
    auto letter = [&] { return Letters[random() % sizeof Letters]; };
    Bytes record(RecordLength, 0);
    record[0] = static_cast<std::uint8_t>(random() % 6);
    for (int i = 1; i < 6; ++i)
      record[static_cast<std::size_t>(i)] = letter();
    const auto number = static_cast<std::int32_t>(random() % 5) - 2;
    std::memcpy(&record[6], &number, sizeof number);
    for (int i = 10; i < 15; ++i)
      record[static_cast<std::size_t>(i)] = letter();
    std::memcpy(&record[19], &serial, sizeof serial);
    // Blanks make key 2 null. Letters holds no blank, so the other records, about three in four,
    // are on key 2's path.
    const bool blank = random() % 4 == 0;
    for (int i = 29; i < 32; ++i)
      record[static_cast<std::size_t>(i)] = blank ? ' ' : letter();
    return record;
  }

  std::int16_t Read(std::uint16_t operation, std::int8_t key, Bytes& record, Bytes& value) {
    record.assign(RecordLength, 0);
    // The engine gets a span, which cannot grow, so value must have the key's full length before
    // the call.
    value.resize(definition_.keys[static_cast<std::size_t>(key)].length);
    std::uint16_t length = RecordLength;
    return file_.Call(operation, record, length, value, key);
  }

  // record is a copy because Call takes a span of writable bytes. The 32 bytes of value have room
  // for the longest key, key 0 with 15.
  std::int16_t Write(std::uint16_t operation, Bytes record, std::int8_t key = 0) {
    Bytes value(32, 0);
    std::uint16_t length = RecordLength;
    return file_.Call(operation, record, length, value, key);
  }

  // The records as the key orders them: reference order, ties by insertion.
  std::vector<Bytes> Expected(std::size_t key, const std::vector<Bytes>& records) {
    const recman::KeyDefinition& spec = definition_.keys[key];
    std::vector<Bytes> kept;
    for (const Bytes& record : records) {
      Bytes value;
      recman::KeyValueFromRecord(spec, record, value);
      if (!recman::IsNullKey(spec, value)) kept.push_back(record);
    }
    // records must come in insertion order: the stable sort keeps it among equal keys, where a
    // plain sort could swap duplicates and make the comparison with Walk fail.
    std::stable_sort(kept.begin(), kept.end(), [&](const Bytes& a, const Bytes& b) {
      Bytes x;
      Bytes y;
      recman::KeyValueFromRecord(spec, a, x);
      recman::KeyValueFromRecord(spec, b, y);
      return CompareKeyValues(spec, definition_.collatingTable, x, y) < 0;
    });
    return kept;
  }

  // Starts at one end with 12 or 13 and goes on with 6 or 7 until a read does not succeed. A path
  // without records gives an empty result.
  std::vector<Bytes> Walk(std::int8_t key, bool forward) {
    std::vector<Bytes> seen;
    Bytes record;
    Bytes value;
    std::int16_t status = Read(forward ? 12 : 13, key, record, value);
    while (status == BTR_SUCCESS) {
      seen.push_back(record);
      status = Read(forward ? 6 : 7, key, record, value);
    }
    // Only the end of the file may stop the walk; without this check a failed read would pass for
    // a short path.
    EXPECT_EQ(status, BTR_END_OF_FILE);
    return seen;
  }

  testsupport::TempDir dir_;
  std::string path_;
  recman::FileDefinition definition_;
  EngineFile file_;
};

TEST_F(KeyPathsTest, EveryKeyPathReadsInKeyOrderBothWays) {
  std::mt19937 random(7);
  std::vector<Bytes> records;
  for (std::uint16_t serial = 0; serial < 150; ++serial) {
    // A multiple of 257 has the same value in both bytes: 3 gives 0x0303. From serial 128, which
    // gives 0x8080, the top bit is set, so a signed comparison would put those records first. The
    // largest, 149 * 257 = 38293, still fits.
    records.push_back(RandomRecord(random, static_cast<std::uint16_t>(serial * 257)));
    ASSERT_EQ(Write(2, records.back()), BTR_SUCCESS);
  }
  for (std::int8_t key = 0; key < 3; ++key) {
    SCOPED_TRACE("key " + std::to_string(key));
    const std::vector<Bytes> expected = Expected(static_cast<std::size_t>(key), records);
    EXPECT_EQ(Walk(key, true), expected);
    std::vector<Bytes> backwards = Walk(key, false);
    // The way back must be the exact mirror, so duplicates come in reverse order of insertion.
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
  }
  std::vector<std::uint8_t> statistics;
  ASSERT_EQ(file_.Stat(statistics), BTR_SUCCESS);
  // One byte is compared, so the test must insert fewer than 256 records.
  EXPECT_EQ(statistics[6], 150);
}

TEST_F(KeyPathsTest, EqualAndRangeReadsUseTheKeyOrder) {
  std::mt19937 random(11);
  std::vector<Bytes> records;
  for (std::uint16_t serial = 0; serial < 60; ++serial) {
    records.push_back(RandomRecord(random, serial));
    ASSERT_EQ(Write(2, records.back()), BTR_SUCCESS);
  }
  const std::vector<Bytes> ordered = Expected(0, records);
  const recman::KeyDefinition& spec = definition_.keys[0];
  for (std::size_t i = 0; i < ordered.size(); i += 7) {
    Bytes wanted;
    recman::KeyValueFromRecord(spec, ordered[i], wanted);
    Bytes record;
    Bytes value = wanted;
    std::uint16_t length = RecordLength;
    ASSERT_EQ(
        file_.Call(BTR_OP_GET_GREATER_OR_EQUAL, record = Bytes(RecordLength), length, value, 0),
        BTR_SUCCESS);
    // The first record not before the key value is the first of its equals.
    const auto first = std::find_if(ordered.begin(), ordered.end(), [&](const Bytes& r) {
      Bytes x;
      recman::KeyValueFromRecord(spec, r, x);
      return CompareKeyValues(spec, definition_.collatingTable, x, wanted) >= 0;
    });
    // wanted may come from a later one of several equal records, yet both reads must land on the
    // first. ordered[i] itself meets the condition, so first is never end().
    EXPECT_EQ(record, *first);
    // Set again because value also takes the key returned, whose bytes may differ from wanted
    // while comparing equal, as 'A' and 'a' do.
    value = wanted;
    ASSERT_EQ(file_.Call(BTR_OP_GET_EQUAL, record, length, value, 0), BTR_SUCCESS);
    EXPECT_EQ(record, *first);
  }
}

TEST_F(KeyPathsTest, ModifiableAndFixedKeysOnUpdate) {
  Bytes original(RecordLength, 0);
  original.at(0) = 1;
  original.at(1) = 'm';
  original.at(19) = 1;
  std::fill(original.begin() + 29, original.begin() + 32, 'k');
  ASSERT_EQ(Write(2, original), BTR_SUCCESS);
  Bytes record;
  Bytes value;
  // An update changes the current record, so this read sets the position first, on key 1, which
  // the updates then name.
  ASSERT_EQ(Read(BTR_OP_GET_FIRST, 1, record, value), BTR_SUCCESS);

  Bytes changedSerial = original;
  changedSerial.at(19) = 2;  // key 1 may change
  EXPECT_EQ(Write(3, changedSerial, 1), BTR_SUCCESS);
  Bytes changedName = changedSerial;
  changedName.at(1) = 'M';  // key 0 may not, even to a value equal without case
  // 'm' and 'M' are equal in key 0, which ignores case, so this update succeeds and the record
  // then holds 'M'. The change to 'n' gives another key value and is refused.
  EXPECT_EQ(Write(3, changedName, 1), BTR_SUCCESS);
  changedName.at(1) = 'n';
  EXPECT_EQ(Write(3, changedName, 1), BTR_KEY_NOT_MODIFIABLE);
  Bytes becomesNull = changedSerial;
  std::fill(becomesNull.begin() + 29, becomesNull.begin() + 32, ' ');  // nor key 2
  EXPECT_EQ(Write(3, becomesNull, 1), BTR_KEY_NOT_MODIFIABLE);
  ASSERT_EQ(Read(BTR_OP_GET_FIRST, 1, record, value), BTR_SUCCESS);
  // The record must show the two updates that succeeded, serial 2 and 'M', and nothing of the two
  // refused ones.
  changedSerial.at(1) = 'M';
  EXPECT_EQ(record, changedSerial);
}

TEST_F(KeyPathsTest, StepsStayOnTheKeyPathOfThePosition) {
  std::mt19937 random(5);
  for (std::uint16_t serial = 0; serial < 5; ++serial)
    ASSERT_EQ(Write(2, RandomRecord(random, serial)), BTR_SUCCESS);
  Bytes record;
  Bytes value;
  ASSERT_EQ(Read(BTR_OP_GET_FIRST, 1, record, value), BTR_SUCCESS);
  EXPECT_EQ(Read(BTR_OP_GET_NEXT, 0, record, value), BTR_DIFFERENT_KEY_NUMBER);
  EXPECT_EQ(Read(BTR_OP_GET_PREVIOUS, 2, record, value), BTR_DIFFERENT_KEY_NUMBER);
  // The refused reads must leave the position on the first of the five records, so a step on key 1
  // still finds the second.
  EXPECT_EQ(Read(BTR_OP_GET_NEXT, 1, record, value), BTR_SUCCESS);
}

TEST_F(KeyPathsTest, RecordsWithANullKeyAreNotOnItsPath) {
  Bytes record(RecordLength, 0);
  record[0] = 1;
  record[1] = 'x';
  std::fill(record.begin() + 29, record.begin() + 32, ' ');
  ASSERT_EQ(Write(2, record, 2), BTR_SUCCESS);
  Bytes read;
  Bytes value;
  EXPECT_EQ(Read(BTR_OP_GET_NEXT, 2, read, value),
            BTR_INVALID_POSITIONING);  // inserted, but not on key 2's path
  EXPECT_EQ(Read(BTR_OP_GET_FIRST, 2, read, value), BTR_END_OF_FILE);
  // Even the exact null value finds nothing on key 2, while key 0 still leads to the record: a
  // null key keeps it off that one path, not out of the file.
  value.assign(3, ' ');
  std::uint16_t length = RecordLength;
  read.assign(RecordLength, 0);
  EXPECT_EQ(file_.Call(BTR_OP_GET_EQUAL, read, length, value, 2), BTR_KEY_NOT_FOUND);
  EXPECT_EQ(Read(BTR_OP_GET_FIRST, 0, read, value), BTR_SUCCESS);
  EXPECT_EQ(read, record);
}

TEST(VariableLengthRecords, TakeTheFixedPartAndUpToTheLimit) {
  testsupport::TempDir dir;
  const std::string path = dir.File("VAR.DAT");
  FileSpec spec;
  spec.recordLength = 8;
  spec.fileFlags = 1;
  spec.keys = {{{1, 4, 0x0100, 14}}};
  ASSERT_EQ(Create(path, CreateBuffer(spec)), BTR_SUCCESS);
  EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS);
  const struct {
    std::uint16_t length;
    std::int16_t status;
  } rows[] = {{7, BTR_DATA_BUFFER_TOO_SHORT},
              {8, BTR_SUCCESS},
              {100, BTR_SUCCESS},
              {16384, BTR_SUCCESS},
              {16385, BTR_DATA_BUFFER_TOO_SHORT}};
  std::uint32_t serial = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    // The buffer is 8 bytes longer than the length passed, so the status must follow from length
    // and not from the size of the span.
    Bytes record(row.length + 8u, 0xAB);
    ++serial;
    std::memcpy(record.data(), &serial, sizeof serial);
    // Insert has to fill this with the record's key, since the read below looks the record up by
    // it.
    Bytes key(4);
    std::uint16_t length = row.length;
    ASSERT_EQ(file.Call(BTR_OP_INSERT, record, length, key), row.status);
    if (row.status != BTR_SUCCESS) continue;
    Bytes read(16384, 0);
    length = static_cast<std::uint16_t>(read.size());
    ASSERT_EQ(file.Call(BTR_OP_GET_EQUAL, read, length, key), BTR_SUCCESS);
    EXPECT_EQ(length, row.length);
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + row.length, record.begin()));
  }
}

}  // namespace
}  // namespace recmantest
