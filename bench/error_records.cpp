/*
 * Derives names, texts, whole records and index keys from the record number alone, so what a file
 * should hold can be recomputed for comparison.
 */
#include "error_records.h"

#include <algorithm>

#include "tests/support/engine_file.h"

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
  const testsupport::Record record = testsupport::RecordOf(number, NameOf(number), TextOf(number));
  RecordBytes bytes{};
  // The array's size sets the count, so the record must hold at least ErrorRecordLength bytes.
  std::copy_n(record.begin(), bytes.size(), bytes.begin());
  return bytes;
}

// The span aliases the caller's variable, which must outlive it.
std::span<std::uint8_t> KeyBytes(std::int16_t& number) {
  return {reinterpret_cast<std::uint8_t*>(&number), sizeof number};
}

// 5 gives 80 05 and -1 gives 7F FF, so -1 sorts first.
std::array<std::uint8_t, 2> EncodedKey(std::int16_t number) {
  const auto bits = static_cast<std::uint16_t>(number);
  return {static_cast<std::uint8_t>((bits >> 8) ^ 0x80u), static_cast<std::uint8_t>(bits & 0xFFu)};
}

}  // namespace bench
