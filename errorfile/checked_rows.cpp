/*
 * Takes rows one at a time, checks each against the record rules and files it under either entries
 * or problems. The names and texts of accepted rows lie end to end in one string, bytes_; an entry
 * keeps only an offset and two lengths, from which Record cuts the values out again.
 */
#include "errorfile/checked_rows.h"

#include <optional>

#include "errorfile/record_rules.h"

CheckedRows::CheckedRows(std::function<void(std::size_t)> afterRow)
    : afterRow_(std::move(afterRow)) {}

// Splits the 65536 possible numbers into 256 blocks, each made zeroed on first use. Number -1
// becomes index 65535: block 255, slot 255. A zero means the number has not been taken yet.
std::size_t& CheckedRows::FirstLine(std::int16_t number) {
  const auto index = static_cast<std::uint16_t>(number);
  std::unique_ptr<std::array<std::size_t, 256>>& block = firstLines_[index >> 8];
  if (!block) block = std::make_unique<std::array<std::size_t, 256>>();
  return (*block)[index & 0xFF];
}

void CheckedRows::Row(InputRow&& row) {
  std::string problem;
  const std::optional<ErrorRecord> values = RecordRules::CheckRow(row, problem);
  ++rows_;
  // Called for refused rows too, so the count is of rows read, not of rows kept.
  if (afterRow_) afterRow_(rows_);
  if (!values) {
    problems.push_back({row.Line, problem, row.Element});
    return;
  }
  std::size_t& first = FirstLine(values->Number);
  if (first != 0) {
    problems.push_back({row.Line,
                        "number " + std::to_string(values->Number) + " is already on line " +
                            std::to_string(first),
                        row.Element});
    return;
  }
  first = row.Line;
  // The offset is the size of bytes_ before the appends below, so the name has to go in first and
  // the text straight after it.
  entries.push_back({values->Number, row.Line, row.Element, bytes_.size(),
                     static_cast<std::uint8_t>(values->Name.size()),
                     static_cast<std::uint16_t>(values->Text.size())});
  bytes_ += values->Name;
  bytes_ += values->Text;
}

ErrorRecord CheckedRows::Record(const Entry& entry) const {
  return {entry.number, bytes_.substr(entry.offset, entry.nameLength),
          bytes_.substr(entry.offset + entry.nameLength, entry.textLength)};
}
