/*
 * Builds record images field by field from fuzzer input and lets ErrorRecord::Read turn them into
 * records. The list is then sorted by number and thinned to one record for each.
 */
#include "tests/fuzz/fuzzed_records.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

namespace fuzzsupport {

std::vector<ErrorRecord> FuzzedRecords(FuzzedDataProvider& data) {
  std::vector<ErrorRecord> records;
  const int count = data.ConsumeIntegralInRange(0, 24);
  // Ends early once the input is used up, so a count of 24 may give fewer records.
  for (int i = 0; i < count && data.remaining_bytes() > 0; ++i) {
    // Laid out as a stored record and read as the export reads one, so that
    // a name length above 80 or a text without its zero cut as there.
    auto image = std::make_unique<std::uint8_t[]>(ErrorRecordLength);
    std::fill_n(image.get(), ErrorRecordLength, std::uint8_t{0});
    const auto number = data.ConsumeIntegral<std::int16_t>();
    // Low byte first: -2 is 0xFFFE and is stored as FE FF.
    image[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(number) & 0xFF);
    image[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(number) >> 8);
    // Drawn apart from the name's bytes, so the length may claim more or fewer than follow.
    image[ErrorRecord::NameOffset] = data.ConsumeIntegral<std::uint8_t>();
    const std::vector<std::uint8_t> name =
        data.ConsumeBytes<std::uint8_t>(data.ConsumeIntegralInRange<std::size_t>(0, 80));
    std::copy(name.begin(), name.end(), image.get() + ErrorRecord::NameOffset + 1);
    const std::vector<std::uint8_t> text = data.ConsumeBytes<std::uint8_t>(
        data.ConsumeIntegralInRange<std::size_t>(0, ErrorRecord::TextFieldSize));
    std::copy(text.begin(), text.end(), image.get() + ErrorRecord::TextOffset);
    records.push_back(ErrorRecord::Read(
        std::span<const std::uint8_t, ErrorRecordLength>(image.get(), ErrorRecordLength)));
  }
  const auto byNumber = [](const ErrorRecord& a, const ErrorRecord& b) {
    return a.Number < b.Number;
  };
  // std::unique drops only neighbours, so equal numbers must be brought together first. The stable
  // sort keeps the first drawn of them in front, and that one stays.
  std::stable_sort(records.begin(), records.end(), byNumber);
  const auto sameNumber = [](const ErrorRecord& a, const ErrorRecord& b) {
    return a.Number == b.Number;
  };
  records.erase(std::unique(records.begin(), records.end(), sameNumber), records.end());
  return records;
}

}  // namespace fuzzsupport
