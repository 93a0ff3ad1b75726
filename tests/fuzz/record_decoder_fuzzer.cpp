// The editor form's record decoder on any 984 bytes, foreign records
// included: the fields stay within their limits, it reads nothing past the
// record, and a record written from what was read reads back the same.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "errorfile/cp1252.h"
#include "errorfile/error_record.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly one record on the heap, so a read beyond it is caught.
  auto bytes = std::make_unique<std::uint8_t[]>(ErrorRecordLength);
  std::fill_n(bytes.get(), ErrorRecordLength, std::uint8_t{0});
  std::copy_n(data, std::min<std::size_t>(size, ErrorRecordLength), bytes.get());
  const std::span<const std::uint8_t, ErrorRecordLength> record(bytes.get(), ErrorRecordLength);

  const ErrorRecord read = ErrorRecord::Read(record);
  FUZZ_CHECK(read.Name.size() == std::min<std::size_t>(record[2], 80));
  const auto same = [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; };
  FUZZ_CHECK(std::equal(read.Name.begin(), read.Name.end(), record.begin() + 3, same));
  FUZZ_CHECK(read.Text.size() <= ErrorRecord::TextMaxLength);
  FUZZ_CHECK(read.Text.find('\0') == std::string::npos);
  FUZZ_CHECK(std::equal(read.Text.begin(), read.Text.end(), record.begin() + 83, same));

  // Every byte is a character of the form and back.
  for (const std::string* field : {&read.Name, &read.Text}) {
    const auto back = cp1252::FromUtf8(cp1252::ToUtf8(*field));
    FUZZ_CHECK(back.has_value() && *back == *field);
  }

  auto written = std::make_unique<std::uint8_t[]>(ErrorRecordLength);
  read.Write(std::span<std::uint8_t, ErrorRecordLength>(written.get(), ErrorRecordLength));
  FUZZ_CHECK(written[ErrorRecordLength - 1] == 0);
  const ErrorRecord again = ErrorRecord::Read(
      std::span<const std::uint8_t, ErrorRecordLength>(written.get(), ErrorRecordLength));
  FUZZ_CHECK(again.Number == read.Number);
  FUZZ_CHECK(again.Name == read.Name);
  FUZZ_CHECK(again.Text == fuzzsupport::StoredText(read.Text));
  return 0;
}
