// Reading and writing records, clearing the buffer, composing keys and
// re-justifying string key fields.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/recfile/record_file_fixture.h"

namespace recfiletest {
namespace {

using Bytes = std::vector<std::uint8_t>;

class RecfileRecords : public RecordFileTest {
 protected:
  // The editor's way: a lent 984-byte buffer and the file's own layout.
  RecordFile& OpenEditorFile() {
    record_.fill('r');
    file_ = std::make_unique<RecordFile>("ERRORS.ERR", &handler, record_.data(), 984);
    OpenWith(*file_, EditorStatistics());
    return *file_;
  }

  // A file whose layout was defined with AddKey by define(); opened over
  // statistics that only give the record length.
  template <typename Define>
  RecordFile& OpenDefined(std::uint16_t bufferSize, Define define) {
    file_ = std::make_unique<RecordFile>("DEFINED.DAT", &handler, record_.data(), bufferSize);
    define(*file_);
    OpenWith(*file_, StatisticsImage(bufferSize, 1, 0, {{1, 1, 0, 0, 0}}));
    return *file_;
  }

  Bytes KeyBytes() const {
    return Bytes(file_->KeyBuffer(), file_->KeyBuffer() + file_->KeyBufferSize());
  }

  std::array<std::uint8_t, 1024> record_{};
  std::unique_ptr<RecordFile> file_;
};

KeyString Counted(const std::string& text) {
  return KeyString(text);
}

Bytes FieldBytes(std::uint8_t lengthByte, const std::string& characters) {
  Bytes bytes(characters.size() + 1, lengthByte);
  std::copy(characters.begin(), characters.end(), bytes.begin() + 1);
  return bytes;
}

TEST_F(RecfileRecords, GetRecordHandsTheBufferSizeOnceAndKeepsWhatComesBack) {
  RecordFile& file = OpenEditorFile();
  const std::int16_t number = 42;
  file.BuildKey({ValueBytes(number)});
  engine.Answer({BTR_SUCCESS, {'a', 'b', 'c'}, 3, {0x2B, 0x00}});
  file.GetRecord(BTR_OP_GET_EQUAL, 0);
  const RecordedCall& read = engine.Calls().back();
  EXPECT_EQ(read.Operation, 5);
  EXPECT_EQ(read.DataBuffer, record_.data());
  EXPECT_EQ(read.DataLengthIn, 984);
  EXPECT_EQ(read.Key, (Bytes{42, 0}));
  EXPECT_EQ(read.KeyLength, 2);
  EXPECT_EQ(read.KeyNumber, 0);
  EXPECT_EQ(file.DataLength(), 3);
  EXPECT_EQ(Bytes(record_.begin(), record_.begin() + 4), (Bytes{'a', 'b', 'c', ' '}));
  EXPECT_EQ(KeyBytes(), (Bytes{0x2B, 0x00}));
  EXPECT_EQ(file.GetStatus(), BTR_SUCCESS);
}

TEST_F(RecfileRecords, InsertAndUpdateSendTheRecordLength) {
  for (const auto& [operation, write] :
       {std::pair<std::uint16_t, void (RecordFile::*)()>{2, &RecordFile::Insert},
        std::pair<std::uint16_t, void (RecordFile::*)()>{3, &RecordFile::Update}}) {
    FakeRecordManager scoped;
    record_.fill('x');
    RecordFile file("W.ERR", &handler, record_.data(), 1000);
    scoped.Answer(BTR_SUCCESS);
    scoped.Answer({BTR_SUCCESS, StatisticsImage(984, 1, 0, {{1, 2, 0x100, 1, 0}}), {}, {}});
    file.Open(0, "");
    file.ClearRecord();
    record_[0] = 0x88;
    record_[1] = 0x13;
    const std::int16_t number = 5000;
    file.BuildKey({ValueBytes(number)});
    scoped.Answer(BTR_SUCCESS);
    (file.*write)();
    const RecordedCall& call = scoped.Calls().back();
    EXPECT_EQ(call.Operation, operation);
    EXPECT_EQ(call.DataLengthIn, 984);
    Bytes expected(984, 0);
    expected[0] = 0x88;
    expected[1] = 0x13;
    EXPECT_EQ(call.Data, expected);
    EXPECT_EQ(call.Key, (Bytes{0x88, 0x13}));
    EXPECT_EQ(call.KeyLength, 2);
    EXPECT_EQ(file.GetStatus(), BTR_SUCCESS);
  }
}

// A record longer than the buffer is never sent from it.
TEST_F(RecfileRecords, WriteRefusesARecordLongerThanTheBuffer) {
  for (const auto& [operation, write] :
       {std::pair<std::uint8_t, void (RecordFile::*)()>{2, &RecordFile::Insert},
        std::pair<std::uint8_t, void (RecordFile::*)()>{3, &RecordFile::Update}}) {
    FakeRecordManager scoped;
    RecordingHandler recording(&reporter);
    RecordFile file("SHORT.ERR", &recording, record_.data(), 100);
    scoped.Answer(BTR_SUCCESS);
    scoped.Answer({BTR_SUCCESS, EditorStatistics(), {}, {}});
    file.Open(0, "");
    reporter.answers = {ReportDecision::Retry};  // heard once, repeated never
    (file.*write)();
    EXPECT_EQ(file.GetStatus(), BTR_DATA_BUFFER_TOO_SHORT);
    EXPECT_EQ(scoped.Operations(), (std::vector<std::uint16_t>{BTR_OP_OPEN, BTR_OP_STAT}));
    EXPECT_EQ(recording.calls.back(), (HandledCall{22, operation, "SHORT.ERR"}));
    EXPECT_EQ(recording.calls.size(), 3u);
    reporter.answers.clear();
  }
}

// The length word is the record manager's to change; a repeat must not
// send what the buffer does not hold.
TEST_F(RecfileRecords, RepeatedWriteRefusesALengthGrownPastTheBuffer) {
  RecordFile& file = OpenEditorFile();
  engine.Answer({BTR_RECORD_IN_USE, {}, 2000, {}});
  file.Insert();
  EXPECT_EQ(file.GetStatus(), BTR_DATA_BUFFER_TOO_SHORT);
  EXPECT_EQ(engine.Operations(),
            (std::vector<std::uint16_t>{BTR_OP_OPEN, BTR_OP_STAT, BTR_OP_INSERT}));
  EXPECT_EQ(handler.calls.back(), (HandledCall{22, 2, "ERRORS.ERR"}));
}

TEST_F(RecfileRecords, ClearRecordZeroesTheBufferAndTheLength) {
  RecordFile& file = OpenEditorFile();
  engine.Answer({BTR_KEY_NOT_FOUND, {}, 77, {}});
  file.GetRecord(BTR_OP_GET_EQUAL, 0);
  ASSERT_EQ(file.DataLength(), 77);
  record_[984] = 'c';  // beyond the lent size
  file.ClearRecord();
  EXPECT_EQ(file.DataLength(), 0);
  EXPECT_EQ(Bytes(record_.begin(), record_.begin() + 984), Bytes(984, 0));
  EXPECT_EQ(record_[984], 'c');
  EXPECT_EQ(file.GetStatus(), BTR_KEY_NOT_FOUND);
}

TEST_F(RecfileRecords, EditorKeyIsTheNumberLowByteFirst) {
  RecordFile& file = OpenEditorFile();
  for (const auto& [number, low, high] :
       {std::tuple<std::int16_t, std::uint8_t, std::uint8_t>{-2, 0xFE, 0xFF},
        {5000, 0x88, 0x13},
        {0, 0, 0}}) {
    file.BuildKey({ValueBytes(number)});
    EXPECT_EQ(KeyBytes(), (Bytes{low, high})) << number;
  }
  record_.fill('r');
  file.NormalizeKeyFields();
  EXPECT_EQ(Bytes(record_.begin(), record_.end()), Bytes(record_.size(), 'r'));
  EXPECT_EQ(file.GetStatus(), BTR_SUCCESS);
  EXPECT_EQ(engine.Calls().size(), 2u);
}

// One string segment of length 6: the length byte and at most five
// characters, whatever the value and the justification. In a record the
// field holds only the first six bytes of the value, length byte first.
struct StringCase {
  std::string value;
  std::uint8_t justification;
  Bytes key;
  Bytes field;
};

const std::vector<StringCase>& StringCases() {
  static const std::vector<StringCase> cases = {
      {"  ab ", 1, FieldBytes(5, "   ab"), FieldBytes(5, "   ab")},
      {"  ab ", 2, FieldBytes(5, "ab   "), FieldBytes(5, "ab   ")},
      {"  ab ", 0, FieldBytes(5, "  ab "), FieldBytes(5, "  ab ")},
      {"  ab ", 7, FieldBytes(5, "  ab "), FieldBytes(5, "  ab ")},
      {"ab", 0, {2, 'a', 'b', 0, 0, 0}, {2, 'a', 'b', 0, 0, 0}},
      {"", 1, FieldBytes(5, "     "), FieldBytes(5, "     ")},
      {"\xA0z", 2, FieldBytes(5, "\xA0z   "), FieldBytes(5, "\xA0z   ")},
      {"abcdefgh", 0, FieldBytes(5, "abcde"), FieldBytes(5, "abcde")},
      {"abcdefgh", 1, FieldBytes(5, "abcde"), FieldBytes(5, "abcde")},
      {" abcdefgh ", 2, FieldBytes(5, "abcde"), FieldBytes(5, "abcd ")},
  };
  return cases;
}

TEST_F(RecfileRecords, StringKeyValuesAreJustifiedAndCut) {
  for (const StringCase& c : StringCases()) {
    RecordFile& file =
        OpenDefined(20, [&c](RecordFile& f) { f.AddKey(3, 6, 0, 10, 0, c.justification); });
    const KeyString value = Counted(c.value);
    file.BuildKey({{value.Bytes(), value.StorageSize()}});
    EXPECT_EQ(KeyBytes(), c.key) << "[" << c.value << "] justification " << int{c.justification};
  }
}

TEST_F(RecfileRecords, StringKeyFieldsInTheRecordAreJustifiedAndCut) {
  for (const StringCase& c : StringCases()) {
    RecordFile& file =
        OpenDefined(20, [&c](RecordFile& f) { f.AddKey(3, 6, 0, 10, 0, c.justification); });
    record_.fill('-');
    const KeyString value = Counted(c.value);
    std::copy_n(value.Bytes(), 6, record_.begin() + 2);
    file.NormalizeKeyFields();
    EXPECT_EQ(Bytes(record_.begin() + 2, record_.begin() + 8), c.field)
        << "[" << c.value << "] justification " << int{c.justification};
    EXPECT_EQ(Bytes(record_.begin(), record_.begin() + 2), Bytes(2, '-'));
    EXPECT_EQ(Bytes(record_.begin() + 8, record_.begin() + 20), Bytes(12, '-'));
  }
}

// A length byte from a record this system did not write: trimming drops
// the zeros it claims, and whatever remains is cut to the field.
TEST_F(RecfileRecords, ForeignLengthByteIsCutToTheField) {
  const struct {
    std::uint8_t justification;
    Bytes field;
    Bytes expected;
  } rows[] = {
      {2, {200, 'a', 'b', 0, 0, 0}, FieldBytes(5, "ab   ")},
      {1, {200, 'a', 'b', 0, 0, 0}, FieldBytes(5, "   ab")},
      {0, {200, 'a', 'b', 0, 0, 0}, {5, 'a', 'b', 0, 0, 0}},
      {0, {6, 'a', 'b', 'c', 'd', 'e'}, FieldBytes(5, "abcde")},
  };
  for (const auto& row : rows) {
    RecordFile& file =
        OpenDefined(20, [&row](RecordFile& f) { f.AddKey(1, 6, 0, 10, 0, row.justification); });
    std::copy(row.field.begin(), row.field.end(), record_.begin());
    file.NormalizeKeyFields();
    EXPECT_EQ(Bytes(record_.begin(), record_.begin() + 6), row.expected) << int{row.justification};
  }
}

// Key 0 ends with its first segment that lacks the segmented flag, even
// where key 1 is the longer one and a further value was given.
TEST_F(RecfileRecords, SegmentedKeyIsLaidOutEndToEnd) {
  RecordFile& file = OpenDefined(40, [](RecordFile& f) {
    f.AddKey(1, 2, 0x10, 1, 0, 0);
    f.AddKey(3, 6, 0x10, 10, 0, 2);
    f.AddKey(9, 4, 0, 0, 0, 0);
    f.AddKey(13, 14, 0, 0, 0, 0);
  });
  ASSERT_EQ(file.KeyBufferSize(), 14);
  const std::int16_t number = 0x0102;
  const KeyString name = Counted(" x");
  const std::uint8_t tail[4] = {9, 8, 7, 6};
  const Bytes extra(14, 0xEE);
  file.BuildKey({ValueBytes(number), {name.Bytes(), name.StorageSize()}, tail, extra});
  EXPECT_EQ(KeyBytes(), (Bytes{0x02, 0x01, 5, 'x', ' ', ' ', ' ', ' ', 9, 8, 7, 6, 0, 0}));
  // A value left out leaves its bytes zero.
  file.BuildKey({ValueBytes(number), {}, tail});
  EXPECT_EQ(KeyBytes(), (Bytes{0x02, 0x01, 0, 0, 0, 0, 0, 0, 9, 8, 7, 6, 0, 0}));
}

// A file of another layout than the caller expects: its key is longer than
// the value given for it, a number of 2 bytes. The segment takes the
// value's bytes and zeros, never what lies beyond the value.
TEST_F(RecfileRecords, AValueIsNeverReadBeyondItsBytes) {
  std::array<std::uint8_t, 300> source{};
  source.fill('X');
  source[0] = 5;
  source[1] = 0;
  const KeyValue number(source.data(), 2);
  const struct {
    const char* title;
    std::uint16_t length;
    std::uint8_t type;
    Bytes key;
  } rows[] = {
      {"a 255-byte string", 255, BTR_TYPE_STRING,
       [] {
         Bytes key(255, 0);
         key[0] = 5;
         return key;
       }()},
      {"an 8-byte integer", 8, BTR_TYPE_INTEGER, {5, 0, 0, 0, 0, 0, 0, 0}},
      // The length byte claims 5 characters; the value holds one.
      {"a 10-byte length-prefixed string",
       10,
       BTR_TYPE_LENGTH_PREFIXED,
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a 20-byte zero-terminated string", 20, BTR_TYPE_ZERO_TERMINATED,
       [] {
         Bytes key(20, 0);
         key[0] = 5;
         return key;
       }()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    RecordFile& file = OpenDefined(300, [&row](RecordFile& f) {
      f.AddKey(1, row.length, BTR_KEY_EXTENDED_TYPE, row.type, 0, 0);
    });
    file.BuildKey({number});
    EXPECT_EQ(KeyBytes(), row.key);
  }
}

TEST_F(RecfileRecords, SeventhSegmentGetsNoValue) {
  RecordFile& file = OpenDefined(20, [](RecordFile& f) {
    for (std::uint16_t n = 1; n <= 8; ++n)
      f.AddKey(n, 1, n < 8 ? 0x10 : 0, 0, 0, 0);
  });
  const std::uint8_t v[6] = {1, 2, 3, 4, 5, 6};
  file.BuildKey({{&v[0], 1}, {&v[1], 1}, {&v[2], 1}, {&v[3], 1}, {&v[4], 1}, {&v[5], 1}});
  EXPECT_EQ(KeyBytes(), (Bytes{1, 2, 3, 4, 5, 6, 0, 0}));
}

// Key lengths wrap at 256, so a key can be longer than its buffer: the
// buffer is filled and nothing beyond it is written.
TEST_F(RecfileRecords, KeyLongerThanItsBufferStopsAtTheBuffer) {
  RecordFile& file = OpenDefined(400, [](RecordFile& f) {
    f.AddKey(1, 200, 0x10, 0, 0, 0);
    f.AddKey(201, 100, 0, 0, 0, 0);
  });
  ASSERT_EQ(file.KeyBufferSize(), 44);
  const Bytes first(200, 0xAA);
  const Bytes second(100, 0xBB);
  file.BuildKey({first, second});
  EXPECT_EQ(KeyBytes(), Bytes(44, 0xAA));
}

TEST_F(RecfileRecords, NoKeyMeansNoKeyBytesAndNoStatus) {
  record_.fill('r');
  RecordFile file("NOKEY.DAT", &handler, record_.data(), 50);
  OpenWith(file, StatisticsImage(50, 0, 0, {}));
  engine.Answer(BTR_KEY_NOT_FOUND);
  file.GetRecord(BTR_OP_GET_EQUAL, 0);
  const std::int16_t number = 1;
  file.BuildKey({ValueBytes(number)});
  file.NormalizeKeyFields();
  EXPECT_EQ(file.GetStatus(), BTR_KEY_NOT_FOUND);
  EXPECT_EQ(file.KeyBuffer(), nullptr);
  EXPECT_EQ(engine.Calls().back().KeyLength, 0);
}

// Every string segment of every key is normalized, and only those that lie
// wholly inside the buffer.
TEST_F(RecfileRecords, NormalizeTouchesOnlyStringFieldsInsideTheBuffer) {
  RecordFile& file = OpenDefined(20, [](RecordFile& f) {
    f.AddKey(1, 4, 0, 0, 0, 0);    // key 0: not a string
    f.AddKey(5, 4, 0, 10, 0, 2);   // key 1
    f.AddKey(15, 6, 0, 10, 0, 1);  // key 2: ends on the last byte
    f.AddKey(0, 3, 0, 10, 0, 1);   // before the buffer
    f.AddKey(18, 6, 0, 10, 0, 2);  // runs past the buffer
    f.AddKey(9, 0, 0, 10, 0, 2);   // empty
  });
  record_.fill('-');
  const Bytes string1{2, 'a', ' ', ' '};
  const Bytes string2{3, ' ', 'b', 'c', ' ', ' '};
  std::copy(string1.begin(), string1.end(), record_.begin() + 4);
  std::copy(string2.begin(), string2.end(), record_.begin() + 14);
  file.NormalizeKeyFields();
  Bytes expected(record_.size(), '-');
  const Bytes justified1{3, 'a', ' ', ' '};
  const Bytes justified2{5, ' ', ' ', ' ', 'b', 'c'};
  std::copy(justified1.begin(), justified1.end(), expected.begin() + 4);
  std::copy(justified2.begin(), justified2.end(), expected.begin() + 14);
  EXPECT_EQ(Bytes(record_.begin(), record_.end()), expected);
}

TEST_F(RecfileRecords, WriteLeavesTheJustifiedFieldsWhateverTheOutcome) {
  RecordFile& file = OpenDefined(20, [](RecordFile& f) { f.AddKey(1, 6, 0, 10, 0, 1); });
  const Bytes field{3, 'a', 'b', ' ', 0, 0};
  std::copy(field.begin(), field.end(), record_.begin());
  engine.Answer(BTR_DUPLICATE_KEY);
  file.Insert();
  EXPECT_EQ(file.GetStatus(), BTR_DUPLICATE_KEY);
  EXPECT_EQ(Bytes(engine.Calls().back().Data.begin(), engine.Calls().back().Data.begin() + 6),
            FieldBytes(5, "   ab"));
  EXPECT_EQ(Bytes(record_.begin(), record_.begin() + 6), FieldBytes(5, "   ab"));
}

}  // namespace
}  // namespace recfiletest
