// The engine keeps to the lengths it is given: short buffers answer 21 or 22
// and nothing is written past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/support/engine_file.h"
#include "tests/support/temp_dir.h"

namespace recmantest {
namespace {

using testsupport::CreateErrorFile;
using testsupport::EngineFile;
using testsupport::RecordOf;

using Bytes = std::vector<std::uint8_t>;

// Calls the engine through EngineFile with data and key buffers of chosen lengths and checks the
// status, the length handed back and the bytes in and behind each buffer. The fixture gives each
// test a fresh file holding records 1 to 3, so the expected counts and neighbours are fixed. A
// Guarded buffer shows the engine only its front part as a span, while the test inspects the whole
// vector afterwards. Length is both input and output of a call, so it is set again before it is
// reused.
constexpr std::uint8_t Guard = 0xA5;
constexpr std::size_t GuardSize = 32;

// A buffer of length bytes followed by guard bytes that must survive.
struct Guarded {
  // The vector is 32 bytes longer than the length the engine is told. A length of 0 therefore
  // still has guard bytes directly at its start.
  explicit Guarded(std::size_t length, std::uint8_t fill = 0) : bytes(length + GuardSize, Guard) {
    std::fill_n(bytes.begin(), length, fill);
    size = length;
  }
  std::span<std::uint8_t> Span() { return {bytes.data(), size}; }
  bool GuardIntact() const {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(size), bytes.end(),
                       [](std::uint8_t b) { return b == Guard; });
  }
  Bytes bytes;
  std::size_t size;
};

class BuffersTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("BTRIEVE.ERR");
    ASSERT_EQ(CreateErrorFile(path_), BTR_SUCCESS);
    ASSERT_EQ(file_.Open(path_), BTR_SUCCESS);
    // Record n gets 80 copies of the letter 'a' + n as its name: 'b' for 1, 'c' for 2, 'd' for 3.
    // The tests recognise a record by that letter.
    for (std::int16_t n = 1; n <= 3; ++n)
      ASSERT_EQ(file_.Insert(n, std::string(80, static_cast<char>('a' + n))), BTR_SUCCESS);
  }

  std::uint32_t Count() {
    Bytes statistics;
    EXPECT_EQ(file_.Stat(statistics), BTR_SUCCESS);
    // The count is read low byte first from offset 6. Its 16 bits are plenty for the few records
    // here.
    return static_cast<std::uint32_t>(statistics[6] | statistics[7] << 8);
  }

  testsupport::TempDir dir_;
  std::string path_;
  EngineFile file_;
};

TEST_F(BuffersTest, ReadsIntoAShortDataBuffer) {
  // The order matters for the check after the loop: the last operation must leave the position on
  // record 2.
  for (std::uint16_t operation : std::vector<std::uint16_t>{
           BTR_OP_GET_EQUAL, BTR_OP_GET_FIRST, BTR_OP_GET_LAST, BTR_OP_GET_GREATER_OR_EQUAL}) {
    SCOPED_TRACE(operation);
    Guarded data(100);
    Guarded key(2);
    const std::int16_t two = 2;
    std::memcpy(key.bytes.data(), &two, 2);
    std::uint16_t length = 100;
    EXPECT_EQ(file_.Call(operation, data.Span(), length, key.Span()), BTR_DATA_BUFFER_TOO_SHORT);
    EXPECT_EQ(length, 100);
    EXPECT_TRUE(data.GuardIntact());
    EXPECT_TRUE(key.GuardIntact());
    std::int16_t number = 0;
    std::memcpy(&number, data.bytes.data(), 2);
    // The first 100 bytes hold the number at 0, the name's length at 2 and the name from 3 on. Its
    // 80th character is thus at 3 + 79 = 82, still inside the short buffer.
    EXPECT_EQ(data.bytes[2], 80);
    EXPECT_EQ(data.bytes[82], 'a' + number);
  }
  // The record was read as far as it fit, and the position moved to it.
  std::int16_t number = 0;
  // Previous from record 2 gives 1. Had the last read not moved the position, it would still be on
  // record 3 from the get-last, and the answer would be 2.
  EXPECT_EQ(file_.Get(BTR_OP_GET_PREVIOUS, number), BTR_SUCCESS);
  EXPECT_EQ(number, 1);
}

TEST_F(BuffersTest, AZeroLengthAndAMissingDataBuffer) {
  Guarded data(0);
  Guarded key(2);
  std::uint16_t length = 0;
  EXPECT_EQ(file_.Call(BTR_OP_GET_FIRST, data.Span(), length, key.Span()),
            BTR_DATA_BUFFER_TOO_SHORT);
  EXPECT_TRUE(data.GuardIntact());
  // The length claims a full record while no buffer is passed. The engine must report 0 bytes
  // delivered and not leave the 984 standing.
  length = 984;
  EXPECT_EQ(file_.Call(BTR_OP_GET_FIRST, {}, length, key.Span()), BTR_DATA_BUFFER_TOO_SHORT);
  EXPECT_EQ(length, 0);
}

TEST_F(BuffersTest, KeyOnlyReadsLeaveTheDataBufferAlone) {
  // The 0x11 fill makes a write inside the buffer visible, which the guard bytes alone would not
  // show.
  Guarded data(984, 0x11);
  Guarded key(2);
  std::uint16_t length = 984;
  EXPECT_EQ(file_.Call(BTR_OP_GET_FIRST + BTR_KEY_ONLY_BIAS, data.Span(), length, key.Span()),
            BTR_SUCCESS);
  EXPECT_EQ(length, 984);
  EXPECT_TRUE(std::all_of(data.bytes.begin(), data.bytes.begin() + 984,
                          [](std::uint8_t b) { return b == 0x11; }));
  std::int16_t number = 0;
  std::memcpy(&number, key.bytes.data(), 2);
  EXPECT_EQ(number, 1);
}

TEST_F(BuffersTest, AShortKeyBufferIsRefusedUntouched) {
  for (std::uint16_t operation :
       std::vector<std::uint16_t>{BTR_OP_INSERT, BTR_OP_UPDATE, BTR_OP_GET_EQUAL, BTR_OP_GET_NEXT,
                                  BTR_OP_GET_FIRST, BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS}) {
    SCOPED_TRACE(operation);
    std::int16_t number = 1;
    // Puts the position on record 1 before each call, so that update and get-next have a record to
    // work from and only the one-byte key is at fault.
    ASSERT_EQ(file_.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
    Bytes record = RecordOf(9);
    Guarded key(1, 0x33);
    std::uint16_t length = 984;
    EXPECT_EQ(file_.Call(operation, record, length, key.Span()), BTR_KEY_BUFFER_TOO_SHORT);
    EXPECT_EQ(key.bytes[0], 0x33);
    EXPECT_TRUE(key.GuardIntact());
  }
  // Number 9 is not in the file, so an insert that went through in spite of its status would make
  // the count 4.
  EXPECT_EQ(Count(), 3u);
}

TEST_F(BuffersTest, WritesTakeExactlyTheRecordLength) {
  const struct {
    std::uint16_t length;
    std::int16_t status;
  } rows[] = {{0, BTR_DATA_BUFFER_TOO_SHORT},
              {983, BTR_DATA_BUFFER_TOO_SHORT},
              {984, BTR_SUCCESS},
              {1500, BTR_SUCCESS}};
  std::int16_t number = 10;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    Bytes record = RecordOf(number);
    // The storage holds at least 984 bytes even for lengths 0 and 983, so only the stated length
    // is short. For 1500 the tail is 0x77, which must not come back on reading.
    record.resize(std::max<std::size_t>(row.length, 984), 0x77);
    std::array<std::uint8_t, 2> key{};
    std::uint16_t length = row.length;
    EXPECT_EQ(file_.Call(BTR_OP_INSERT, record, length, key), row.status);
    if (row.status == BTR_SUCCESS) {
      std::int16_t read = number;
      Bytes back(2000, 0);
      std::array<std::uint8_t, 2> readKey{};
      std::memcpy(readKey.data(), &read, 2);
      std::uint16_t readLength = 2000;
      ASSERT_EQ(file_.Call(BTR_OP_GET_EQUAL, back, readLength, readKey), BTR_SUCCESS);
      EXPECT_EQ(readLength, 984);
      EXPECT_TRUE(std::equal(back.begin(), back.begin() + 984, record.begin()));
      // Moves on only after a success, so the two accepted rows insert 10 and 11, and the count
      // becomes 3 + 2 = 5.
      ++number;
    }
  }
  EXPECT_EQ(Count(), 5u);
  // An update with a short record changes nothing.
  std::int16_t one = 1;
  // Makes record 1 the current one, which the update below works on.
  ASSERT_EQ(file_.Get(BTR_OP_GET_EQUAL, one), BTR_SUCCESS);
  Bytes record = RecordOf(1, "short");
  std::array<std::uint8_t, 2> key{};
  std::uint16_t length = 983;
  EXPECT_EQ(file_.Call(BTR_OP_UPDATE, record, length, key), BTR_DATA_BUFFER_TOO_SHORT);
  std::string name;
  ASSERT_EQ(file_.Get(BTR_OP_GET_EQUAL, one, &name), BTR_SUCCESS);
  EXPECT_EQ(name, std::string(80, 'b'));
}

TEST_F(BuffersTest, StatAndVersionIntoShortBuffers) {
  Guarded statistics(20);
  Guarded scratch(128);
  std::uint16_t length = 20;
  EXPECT_EQ(file_.Call(BTR_OP_STAT, statistics.Span(), length, scratch.Span()),
            BTR_DATA_BUFFER_TOO_SHORT);
  EXPECT_EQ(length, 20);
  EXPECT_TRUE(statistics.GuardIntact());
  // The part that fits is still delivered: the record length 984 is 0xD8 followed by 0x03.
  EXPECT_EQ(statistics.bytes[0] | statistics.bytes[1] << 8, 984);

  Guarded version(3);
  length = 3;
  EXPECT_EQ(file_.Call(BTR_OP_VERSION, version.Span(), length, {}), BTR_DATA_BUFFER_TOO_SHORT);
  EXPECT_TRUE(version.GuardIntact());
  Guarded full(5);
  length = 5;
  EXPECT_EQ(file_.Call(BTR_OP_VERSION, full.Span(), length, {}), BTR_SUCCESS);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(full.bytes[4], 'V');
  EXPECT_TRUE(full.GuardIntact());
}

}  // namespace
}  // namespace recmantest
