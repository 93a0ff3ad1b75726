/*
 * Runs a reader over arbitrary input and stops the process at the first broken promise. The rows
 * it collects are checked for their line numbers and for repeated record numbers, then turned into
 * records, which must keep the field rules and survive a trip through the file's bytes. The same
 * records then go through a writer made by the caller and back through the same reader. The first
 * reading may report problems; the second may not, since its input comes from records already
 * checked.
 */
#include "tests/fuzz/import_checks.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "errorfile/checked_rows.h"
#include "errorfile/error_record.h"
#include "errorfile/record_rules.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzzsupport {
namespace {

std::vector<ErrorRecord> RecordsOf(const CheckedRows& rows) {
  std::vector<ErrorRecord> records;
  for (const CheckedRows::Entry& entry : rows.entries)
    records.push_back(rows.Record(entry));
  return records;
}

void CheckKeepsTheRules(const ErrorRecord& record) {
  FUZZ_CHECK(record.Name.size() <= ErrorRecord::NameMaxLength);
  FUZZ_CHECK(std::none_of(record.Name.begin(), record.Name.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
  FUZZ_CHECK(record.Text.size() <= ErrorRecord::TextMaxLength);
  // The length 3 is given because the NUL would otherwise end the literal and drop out of the set.
  FUZZ_CHECK(record.Text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
}

// Through the file's bytes, on the heap so that a write past the record
// is caught.
void CheckReadsBack(const ErrorRecord& record) {
  auto bytes = std::make_unique<std::uint8_t[]>(ErrorRecordLength);
  const std::span<std::uint8_t, ErrorRecordLength> image(bytes.get(), ErrorRecordLength);
  record.Write(image);
  FUZZ_CHECK(image[ErrorRecordLength - 1] == 0);
  const ErrorRecord back = ErrorRecord::Read(image);
  FUZZ_CHECK(back.Number == record.Number);
  FUZZ_CHECK(back.Name == record.Name);
  FUZZ_CHECK(back.Text == record.Text);
}

}  // namespace

void CheckImport(std::string_view input, ImportReader read,
                 const std::function<std::unique_ptr<MessageWriter>()>& makeWriter) {
  CheckedRows rows;
  {
    InputSource source(input);
    read(source, rows);
    FUZZ_CHECK(!source.Failed());
  }
  // One more than the LFs, since the last line may have none: a, LF, b makes 1 + 1 = 2 lines.
  const std::size_t lines =
      static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
  for (const InputProblem& problem : rows.problems) {
    FUZZ_CHECK(problem.Line <= lines);
    FUZZ_CHECK(!problem.What.empty());
  }
  std::set<std::int16_t> numbers;
  std::size_t lastLine = 0;
  for (const CheckedRows::Entry& entry : rows.entries) {
    FUZZ_CHECK(entry.line >= 1 && entry.line <= lines);
    // Lines are counted at LF; rows parted by a lone CR share one.
    FUZZ_CHECK(entry.line >= lastLine);
    lastLine = entry.line;
    // The set refuses a number it already holds, so a repeated one stops the run.
    FUZZ_CHECK(numbers.insert(entry.number).second);
  }
  const std::vector<ErrorRecord> records = RecordsOf(rows);
  for (const ErrorRecord& record : records) {
    CheckKeepsTheRules(record);
    CheckReadsBack(record);
  }

  // What import would write, exported and imported again.
  const std::unique_ptr<MessageWriter> writer = makeWriter();
  std::string exported;
  writer->Begin(exported);
  for (const ErrorRecord& record : records)
    writer->Add(exported, MessageOf(record));
  writer->End(exported);
  CheckedRows again;
  InputSource source(exported);
  read(source, again);
  FUZZ_CHECK(again.problems.empty());
  const std::vector<ErrorRecord> reimported = RecordsOf(again);
  // Sizes are compared first, so that the index below is valid in both vectors.
  FUZZ_CHECK(reimported.size() == records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    FUZZ_CHECK(reimported[i].Number == records[i].Number);
    FUZZ_CHECK(reimported[i].Name == records[i].Name);
    FUZZ_CHECK(reimported[i].Text == records[i].Text);
  }
}

}  // namespace fuzzsupport
