// errfile's CSV and JSON export of any records a file may hold: what it
// writes, with each separator CSV takes, reads back to the same fields,
// record by record (the separator found from the header where it can be,
// else given); a record whose name keeps the rules imports again to itself
// (its text as stored); and the CSV shown on a terminal keeps each record
// on one line with no control character in it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errorfile/cp1252.h"
#include "errorfile/csv_format.h"
#include "errorfile/json_format.h"
#include "errorfile/record_rules.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzzed_records.h"

namespace {

std::string Exported(MessageWriter& writer, const std::vector<Message>& messages) {
  std::string out;
  writer.Begin(out);
  for (const Message& message : messages)
    writer.Add(out, message);
  writer.End(out);
  return out;
}

// A name of the file's bytes that the rules take: no control character, C0,
// DEL or C1 (five of Windows-1252's bytes stand for C1 controls).
bool PlainName(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return RecordRules::NameMayHold(cp1252::CharacterOf(static_cast<std::uint8_t>(c)));
  });
}

void CheckReadsBack(const InputRows& read, const std::vector<ErrorRecord>& records,
                    const std::vector<Message>& messages) {
  FUZZ_CHECK(read.Problems.empty());
  FUZZ_CHECK(read.Rows.size() == messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const InputRow& row = read.Rows[i];
    FUZZ_CHECK(row.Number == std::to_string(messages[i].Number));
    FUZZ_CHECK(row.Name == messages[i].Name);
    FUZZ_CHECK(row.Text == messages[i].Text);
    std::string problem;
    const std::optional<ErrorRecord> imported = RecordRules::CheckRow(row, problem);
    FUZZ_CHECK(imported.has_value() == PlainName(records[i].Name));
    if (!imported) continue;
    FUZZ_CHECK(imported->Number == records[i].Number);
    FUZZ_CHECK(imported->Name == records[i].Name);
    FUZZ_CHECK(imported->Text == fuzzsupport::StoredText(records[i].Text));
  }
}

void CheckOneLineEach(const std::string& shown, std::size_t records) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if (c == '\r') {
      FUZZ_CHECK(i + 1 < shown.size() && shown[i + 1] == '\n');
      ++lines;
      ++i;
      continue;
    }
    FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    // C1 controls, U+0080 to U+009F, in UTF-8.
    FUZZ_CHECK(!(c == 0xC2 && i + 1 < shown.size() &&
                 static_cast<unsigned char>(shown[i + 1]) <= 0x9F &&
                 static_cast<unsigned char>(shown[i + 1]) >= 0x80));
  }
  FUZZ_CHECK(lines == records + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::vector<ErrorRecord> records = fuzzsupport::FuzzedRecords(provider);
  std::vector<Message> messages;
  for (const ErrorRecord& record : records)
    messages.push_back(MessageOf(record));

  for (const char separator : {',', ';', '\t', '|', ':'}) {
    CsvWriter csv(false, separator);
    const std::string exported = Exported(csv, messages);
    InputSource in(exported);
    CollectedRows rows;
    ReadCsv(in, rows, separator == '|' || separator == ':' ? separator : '\0');
    CheckReadsBack(rows.rows, records, messages);
  }
  JsonWriter json;
  CheckReadsBack(ReadJson(Exported(json, messages)), records, messages);
  CsvWriter terminal(true);
  CheckOneLineEach(Exported(terminal, messages), records.size());
  return 0;
}
