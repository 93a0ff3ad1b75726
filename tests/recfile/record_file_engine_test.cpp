// The editor's file from start to end on the real record manager: create,
// open, insert, read by key, step in key order, update, refusals, close.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "recfile/record_file.h"
#include "recman/btrcall.h"
#include "tests/recfile/recording_handler.h"
#include "tests/support/fake_platform.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace recfiletest {
namespace {

constexpr std::uint16_t RecordLength = 984;
// The byte at offset 2 holds the name's length and its characters start at offset 3. With the text
// at 83 that leaves 80 bytes for the name.
constexpr std::size_t NameAt = 2;
constexpr std::size_t TextAt = 83;

// One record buffer serves each RecordFile made here: the file reads into it and writes from it,
// while the helpers fill and decode it directly. The files are locals of the tests, so they are
// gone before the buffer and the handler they point to. The reporter is declared before the
// handler that keeps its address.
class RecfileEngine : public testing::Test {
 protected:
  RecfileEngine() {
    handler_.AddStatuses(StatusSet{9});  // as the editor's window does
    path_ = dir_.File("BTRIEVE.ERR");
  }

  // The buffer is lent, so a successful read shows at once in Number(), Name() and Text().
  std::unique_ptr<RecordFile> NewFile() {
    return RecordFile::Make(path_, &handler_, record_.data(), RecordLength);
  }

  // The key has to be added first, since Create sends the layout as it stands at that moment. The
  // file is still closed afterwards and needs an Open.
  void CreateEditorFile(RecordFile& file) {
    file.AddKey(1, 2, 0x0100, 1, 0, 0);
    file.Create(0, RecordLength, 1024, 0, -1);
  }

  // The record as the Save command builds it.
  void Fill(RecordFile& file, std::int16_t number, const std::string& name,
            const std::string& text) {
    // Clearing comes first so that nothing of the previous record remains behind a shorter name or
    // text. Text() reads up to a zero byte and so depends on the cleared bytes that follow the
    // text.
    file.ClearRecord();
    std::memcpy(record_.data(), &number, sizeof number);
    record_[NameAt] = static_cast<std::uint8_t>(name.size());
    std::memcpy(record_.data() + NameAt + 1, name.data(), name.size());
    std::memcpy(record_.data() + TextAt, text.data(), text.size());
  }

  // Copied out bytewise, because the record is a plain byte array with no promise of alignment for
  // a 16-bit value.
  std::int16_t Number() const {
    std::int16_t number = 0;
    std::memcpy(&number, record_.data(), sizeof number);
    return number;
  }
  std::string Name() const {
    return std::string(reinterpret_cast<const char*>(record_.data() + NameAt + 1), record_[NameAt]);
  }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(&record_[TextAt])); }

  // The key must be in the key buffer before the read, which looks it up under key 0. A hit
  // replaces the record buffer and sets the position from which next, previous and Update go on,
  // so Fill has to come after this call.
  void ReadEqual(RecordFile& file, std::int16_t number) {
    file.BuildKey({ValueBytes(number)});
    file.GetRecord(BTR_OP_GET_EQUAL, 0);
  }

  testsupport::FakePlatform platform_;
  ScriptedReporter reporter_;
  StatusHandler handler_{&reporter_};
  testsupport::TempDir dir_;
  std::string path_;
  std::array<std::uint8_t, RecordLength> record_{};
};

TEST_F(RecfileEngine, EditorFileFromStartToEnd) {
  ASSERT_LE(path_.size(), 79u) << "temporary path too long for a file name";
  auto file = NewFile();
  ASSERT_NE(file, nullptr);
  CreateEditorFile(*file);
  ASSERT_EQ(file->GetStatus(), BTR_SUCCESS);
  EXPECT_FALSE(file->IsOpen());

  // The key defined by AddKey stays as it is, while the record length and the key count now come
  // from the file's own statistics.
  file->Open(0, "");
  ASSERT_EQ(file->GetStatus(), BTR_SUCCESS);
  ASSERT_TRUE(file->IsOpen());
  EXPECT_EQ(file->RecordLength(), RecordLength);
  EXPECT_EQ(file->IndexCount(), 1);
  EXPECT_EQ(file->SegmentCount(), 1);
  EXPECT_EQ(file->KeyBufferSize(), 2);
  EXPECT_EQ(file->Segment(1), (KeySegment{1, 2, 0x0100, 1, 0, 0}));

  // Inserted out of order and with both ends of the 16-bit range. Compared as unsigned, -1 would
  // be 0xFFFF and sort after 32767, so the walks below would show a wrong key order.
  const std::vector<std::int16_t> numbers = {7, -1, 5000, 0, -300, 32767, -32768};
  for (std::int16_t number : numbers) {
    Fill(*file, number, "NAME" + std::to_string(number), "text of " + std::to_string(number));
    file->Insert();
    ASSERT_EQ(file->GetStatus(), BTR_SUCCESS) << number;
  }

  ReadEqual(*file, 7);
  ASSERT_EQ(file->GetStatus(), BTR_SUCCESS);
  EXPECT_EQ(Number(), 7);
  EXPECT_EQ(Name(), "NAME7");
  EXPECT_EQ(Text(), "text of 7");
  EXPECT_EQ(file->DataLength(), RecordLength);

  // The key-only read tells whether a number exists, quietly as Save does.
  file->SetReporting(false);
  // 42 was never inserted; the other two were. Reporting is off, so the miss shows in the status
  // alone and the list of reports stays empty.
  for (const auto& [number, status] : {std::pair<std::int16_t, std::int16_t>{5000, BTR_SUCCESS},
                                       {42, BTR_KEY_NOT_FOUND},
                                       {-1, BTR_SUCCESS}}) {
    file->BuildKey({ValueBytes(number)});
    file->GetRecord(BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, 0);
    EXPECT_EQ(file->GetStatus(), status) << number;
  }
  file->SetReporting(true);
  EXPECT_TRUE(reporter_.reports.empty());

  // Next and previous follow the signed order of the number.
  const std::vector<std::int16_t> ascending = {-32768, -300, -1, 0, 7, 5000, 32767};
  // The read by key supplies the first element and the starting position; the loop then adds one
  // record for each step until the status is no longer success.
  ReadEqual(*file, -32768);
  ASSERT_EQ(file->GetStatus(), BTR_SUCCESS);
  std::vector<std::int16_t> seen = {Number()};
  for (;;) {
    file->GetRecord(BTR_OP_GET_NEXT, 0);
    if (file->GetStatus() != BTR_SUCCESS) break;
    seen.push_back(Number());
  }
  EXPECT_EQ(file->GetStatus(), BTR_END_OF_FILE);
  EXPECT_EQ(seen, ascending);
  ReadEqual(*file, 32767);
  seen = {Number()};
  for (;;) {
    file->GetRecord(BTR_OP_GET_PREVIOUS, 0);
    if (file->GetStatus() != BTR_SUCCESS) break;
    seen.push_back(Number());
  }
  EXPECT_EQ(file->GetStatus(), BTR_END_OF_FILE);
  EXPECT_EQ(seen, std::vector<std::int16_t>(ascending.rbegin(), ascending.rend()));
  // Running off either end is reported once for each walk: status 9 for operation 6, then for
  // operation 7. The list is cleared so that the last comparison holds only what follows.
  EXPECT_EQ(reporter_.reports, (std::vector<HandledCall>{{9, 6, ""}, {9, 7, ""}}));
  reporter_.reports.clear();

  // Update in place, then one that would change the key.
  ReadEqual(*file, 0);
  ASSERT_EQ(file->GetStatus(), BTR_SUCCESS);
  // The number stays 0, so the key is unchanged and the update is accepted.
  Fill(*file, 0, "ZERO", "changed text");
  file->Update();
  EXPECT_EQ(file->GetStatus(), BTR_SUCCESS);
  ReadEqual(*file, 7);
  // The position is on record 7 while the buffer now says 8. The update is refused, and the reads
  // that follow show record 7 as it was and no record 8.
  Fill(*file, 8, "EIGHT", "moved");
  file->Update();
  EXPECT_EQ(file->GetStatus(), BTR_KEY_NOT_MODIFIABLE);
  ReadEqual(*file, 0);
  EXPECT_EQ(Name(), "ZERO");
  EXPECT_EQ(Text(), "changed text");
  ReadEqual(*file, 7);
  EXPECT_EQ(Name(), "NAME7");
  // Reporting is off for the expected miss, which would otherwise add an entry to the reports
  // compared below.
  file->SetReporting(false);
  ReadEqual(*file, 8);
  EXPECT_EQ(file->GetStatus(), BTR_KEY_NOT_FOUND);
  file->SetReporting(true);

  Fill(*file, -1, "AGAIN", "duplicate");
  file->Insert();
  EXPECT_EQ(file->GetStatus(), BTR_DUPLICATE_KEY);
  // The refused update, operation 3, and then the refused insert, operation 2.
  EXPECT_EQ(reporter_.reports, (std::vector<HandledCall>{{10, 3, ""}, {5, 2, ""}}));

  file->Close();
  EXPECT_EQ(file->GetStatus(), BTR_SUCCESS);
  EXPECT_FALSE(file->IsOpen());
  file.reset();

  // What was written is there for the next open.
  auto reopened = NewFile();
  // No AddKey this time: the key layout comes from the statistics, and the read by key works with
  // it.
  reopened->Open(0, "");
  ASSERT_EQ(reopened->GetStatus(), BTR_SUCCESS);
  ReadEqual(*reopened, -1);
  EXPECT_EQ(reopened->GetStatus(), BTR_SUCCESS);
  EXPECT_EQ(Name(), "NAME-1");
  reopened->Close();
  EXPECT_EQ(reopened->GetStatus(), BTR_SUCCESS);
}

TEST_F(RecfileEngine, SecondCreateOnTheSamePathLeavesTheFileAsItWas) {
  ASSERT_LE(path_.size(), 79u);
  {
    auto file = NewFile();
    CreateEditorFile(*file);
    ASSERT_EQ(file->GetStatus(), BTR_SUCCESS);
    file->Open(0, "");
    ASSERT_EQ(file->GetStatus(), BTR_SUCCESS);
    Fill(*file, 12, "TWELVE", "kept");
    file->Insert();
    ASSERT_EQ(file->GetStatus(), BTR_SUCCESS);
    file->Close();
    ASSERT_EQ(file->GetStatus(), BTR_SUCCESS);
  }
  // Read after the close and after the first object is gone, so the bytes are those of a finished
  // file.
  const std::string before = testsupport::ReadAll(path_);
  ASSERT_FALSE(before.empty());

  auto again = NewFile();
  CreateEditorFile(*again);
  EXPECT_EQ(again->GetStatus(), BTR_FILE_EXISTS);
  EXPECT_EQ(reporter_.reports, (std::vector<HandledCall>{{59, 14, ""}}));
  EXPECT_EQ(testsupport::ReadAll(path_), before);

  // A refused Create does not spoil the object: it can go on to open the file that was in the way.
  again->Open(0, "");
  ASSERT_EQ(again->GetStatus(), BTR_SUCCESS);
  ReadEqual(*again, 12);
  EXPECT_EQ(again->GetStatus(), BTR_SUCCESS);
  EXPECT_EQ(Text(), "kept");
  again->Close();
}

}  // namespace
}  // namespace recfiletest
