#include "tests/app/file_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "recman/btrcall.h"

namespace apptest {
namespace {

class RawFile {
 public:
  RawFile(const std::string& path, std::int8_t mode) {
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    std::uint16_t length = 0;
    char owner = 0;
    status_ = BTRCALL(BTR_OP_OPEN, block_.data(), &owner, &length, name.data(),
                      static_cast<std::uint8_t>(name.size()), mode);
  }
  ~RawFile() {
    if (status_ != 0) return;
    std::uint16_t length = 0;
    std::uint16_t scratch = 0;
    BTRCALL(BTR_OP_CLOSE, block_.data(), &scratch, &length, &scratch, 0, 0);
  }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  std::int16_t OpenStatus() const { return status_; }

  std::int16_t Call(std::uint16_t operation, RecordBytes& record) {
    std::uint16_t length = ErrorRecordLength;
    return BTRCALL(operation, block_.data(), record.data(), &length, key_.data(),
                   static_cast<std::uint8_t>(key_.size()), 0);
  }

 private:
  std::array<std::uint8_t, 128> block_{};
  std::array<std::uint8_t, 2> key_{};
  std::int16_t status_;
};

}  // namespace

RecordBytes RecordOf(std::int16_t number, const std::string& name, const std::string& text) {
  RecordBytes bytes{};
  bytes[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(number) & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(number) >> 8);
  bytes[2] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), bytes.begin() + 3);
  std::copy(text.begin(), text.end(), bytes.begin() + 83);
  return bytes;
}

std::vector<RecordBytes> ReadRecords(const std::string& path) {
  RawFile file(path, 0);
  EXPECT_EQ(file.OpenStatus(), 0) << path;
  std::vector<RecordBytes> records;
  if (file.OpenStatus() != 0) return records;
  RecordBytes record{};
  std::int16_t status = file.Call(BTR_OP_GET_FIRST, record);
  while (status == 0) {
    records.push_back(record);
    status = file.Call(BTR_OP_GET_NEXT, record);
  }
  EXPECT_EQ(status, BTR_END_OF_FILE);
  return records;
}

void InsertRaw(const std::string& path, const RecordBytes& record) {
  RawFile file(path, 0);
  ASSERT_EQ(file.OpenStatus(), 0) << path;
  RecordBytes copy = record;
  ASSERT_EQ(file.Call(BTR_OP_INSERT, copy), 0);
}

std::int16_t ExclusiveOpenStatus(const std::string& path) {
  return RawFile(path, -4).OpenStatus();
}

}  // namespace apptest
