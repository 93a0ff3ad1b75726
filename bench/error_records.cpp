#include "error_records.h"

#include <span>

#include "errorfile/error_file_layout.h"
#include "recman/btrcall.h"

namespace bench {

std::string NameOf(std::int16_t number) {
  return "Record manager status " + std::to_string(number);
}

std::string TextOf(std::int16_t number) {
  return "The record manager answered status " + std::to_string(number) +
         " while the file was in use. Check that the path names an error-message file, that "
         "the folder may be written and that the disk has room; then try the operation again "
         "or close the file and open it anew.";
}

RecordBytes RecordOf(std::int16_t number) {
  RecordBytes bytes{};
  ErrorRecord{number, NameOf(number), TextOf(number)}.Write(
      std::span<std::uint8_t, ErrorRecordLength>(bytes));
  return bytes;
}

std::array<std::uint8_t, 2> EncodedKey(std::int16_t number) {
  const auto bits = static_cast<std::uint16_t>(number);
  return {static_cast<std::uint8_t>((bits >> 8) ^ 0x80u), static_cast<std::uint8_t>(bits & 0xFFu)};
}

std::array<std::uint8_t, 2 * BTR_SPEC_SIZE> ErrorFileCreateBuffer() {
  namespace L = ErrorFileLayout;
  std::array<std::uint8_t, 2 * BTR_SPEC_SIZE> create{};
  BtrPutU16(&create[BTR_FILE_RECORD_LENGTH], ErrorRecordLength);
  BtrPutU16(&create[BTR_FILE_PAGE_SIZE], L::PageSize);
  BtrPutU16(&create[BTR_FILE_KEY_COUNT], 1);
  BtrPutU16(&create[BTR_FILE_FLAGS], L::FileFlags);
  BtrPutU16(&create[BTR_FILE_PREALLOCATION], L::Preallocation);
  std::uint8_t* segment = &create[BTR_SPEC_SIZE];
  BtrPutU16(&segment[BTR_SEGMENT_POSITION], L::KeyPosition);
  BtrPutU16(&segment[BTR_SEGMENT_LENGTH], L::KeyLength);
  BtrPutU16(&segment[BTR_SEGMENT_FLAGS], L::KeyFlags);
  segment[BTR_SEGMENT_TYPE] = L::KeyExtendedType;
  segment[BTR_SEGMENT_NULL] = L::KeyNullValue;
  return create;
}

}  // namespace bench
