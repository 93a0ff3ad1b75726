/*
 * Opens the file anew on each call, apart from the window's own handle, so tests see what the
 * record manager holds and not what the form remembers.
 */
#include "tests/app/file_records.h"

#include <gtest/gtest.h>

#include "recman/btrcall.h"

namespace apptest {

std::vector<RecordBytes> ReadRecords(const std::string& path) {
  testsupport::EngineFile file;
  std::vector<RecordBytes> records;
  const std::int16_t opened = file.Open(path);
  EXPECT_EQ(opened, BTR_SUCCESS) << path;
  // Without this return the walk would run on a file that isn't open.
  if (opened != BTR_SUCCESS) return records;
  const std::int16_t status = file.ForEachRecord([&](std::span<const std::uint8_t> record) {
    records.emplace_back(record.begin(), record.end());
    return true;
  });
  // End of file is how a complete walk finishes.
  EXPECT_EQ(status, BTR_END_OF_FILE);
  return records;
}

void InsertRaw(const std::string& path, const RecordBytes& record) {
  testsupport::EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS) << path;
  ASSERT_EQ(file.InsertRecord(record), BTR_SUCCESS);
}

std::int16_t ExclusiveOpenStatus(const std::string& path) {
  return testsupport::EngineFile().Open(path, BTR_MODE_EXCLUSIVE);
}

}  // namespace apptest
