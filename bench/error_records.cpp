#include "error_records.h"

#include <span>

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

std::array<std::uint8_t, 32> ErrorFileCreateBuffer() {
  namespace L = ErrorFileLayout;
  std::array<std::uint8_t, 32> create{};
  const auto put16 = [&create](std::size_t offset, std::uint16_t value) {
    create[offset] = static_cast<std::uint8_t>(value & 0xFFu);
    create[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  put16(0, ErrorRecordLength);
  put16(2, L::PageSize);
  put16(4, 1);  // keys
  put16(10, L::FileFlags);
  put16(14, L::Preallocation);
  put16(16, L::KeyPosition);
  put16(18, L::KeyLength);
  put16(20, L::KeyFlags);
  create[26] = L::KeyExtendedType;
  create[27] = L::KeyNullValue;
  return create;
}

}  // namespace bench
