// errfile check: the file opens, has the editor's layout, every record keeps
// the layout's rules and the keys come in order, once each.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "recfile/storage_check.h"
#include "status/status_texts.h"
#include "tool/error_file.h"

namespace {

std::vector<std::string> RecordProblems(std::span<const std::uint8_t, ErrorRecordLength> record,
                                        std::uint16_t length) {
  std::vector<std::string> problems;
  if (length != ErrorRecordLength) {
    problems.push_back("the record is " + std::to_string(length) + " bytes long");
  }
  const std::size_t nameLength = record[ErrorRecord::NameOffset];
  if (nameLength > ErrorRecord::NameMaxLength) {
    problems.push_back("the name's length byte is " + std::to_string(nameLength) + ", above " +
                       std::to_string(ErrorRecord::NameMaxLength));
  } else {
    const auto nameEnd =
        record.begin() + static_cast<std::ptrdiff_t>(ErrorRecord::NameOffset + 1 + nameLength);
    const auto fieldEnd = record.begin() + static_cast<std::ptrdiff_t>(ErrorRecord::TextOffset);
    if (std::any_of(nameEnd, fieldEnd, [](std::uint8_t b) { return b != 0; })) {
      problems.push_back("bytes after the name are not zero");
    }
  }
  const auto text = record.begin() + static_cast<std::ptrdiff_t>(ErrorRecord::TextOffset);
  const auto end = record.end();
  const auto zero = std::find(text, end, std::uint8_t{0});
  if (zero == end) {
    problems.push_back("the text has no ending zero");
  } else if (std::any_of(zero, end, [](std::uint8_t b) { return b != 0; })) {
    problems.push_back("bytes after the text's ending zero are not zero");
  }
  if (std::any_of(text, zero, [](std::uint8_t b) { return b == '\r' || b == '\n'; })) {
    problems.push_back("the text holds a line break");
  }
  return problems;
}

}  // namespace

ExitStatus CheckCommand(const CommandOptions& options) {
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  // Another layout is refused on open, with what makes it another.
  if (!file.Open(true)) return OpenFailure(file);

  std::size_t problems = 0;
  std::size_t records = 0;
  std::optional<std::int16_t> previous;
  for (bool more = file.First(); more; more = file.Next()) {
    ++records;
    const std::int16_t number = file.Current().Number;
    std::vector<std::string> found = RecordProblems(file.Raw(), file.ReadLength());
    if (previous && number <= *previous) {
      found.push_back(number == *previous ? "the number comes twice"
                                          : "the number comes after " + std::to_string(*previous));
    }
    previous = number;
    for (const std::string& problem : found)
      std::cout << number << ": " << problem << '\n';
    problems += found.size();
  }
  if (!file.AtEnd()) return ExitStatus::RecordManagerFailure;

  // The storage's own check of its pages, indexes and stored keys.
  const StorageCheck storage = CheckStorage(options.File);
  if (storage.Status != BTR_SUCCESS && storage.Status != BTR_FILE_DAMAGED) {
    std::fprintf(stderr, "errfile: the storage check answered %d - %s\n", storage.Status,
                 std::string(StatusTextOf(storage.Status)).c_str());
    return ExitStatus::RecordManagerFailure;
  }
  for (const std::string& problem : storage.Problems)
    std::cout << options.File << ": " << problem << '\n';
  problems += storage.Problems.size();

  std::cout << records << (records == 1 ? " record, " : " records, ") << problems
            << (problems == 1 ? " problem" : " problems") << '\n';
  return problems == 0 ? ExitStatus::Done : ExitStatus::DataRefused;
}
