/*
 * Writes messages as CSV and reads CSV back into rows that know their line numbers, with libcsv as
 * the parser. ReadCsv feeds the parser line by line; its callbacks fill a Collector, whose first
 * row is then taken as the header that places the columns. Problems are returned in the result
 * rather than thrown, and a syntax error ends the reading with no rows.
 */
#include "tool/csv_format.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace {

// Blanks at either end force quotes because libcsv drops them from an unquoted field. Inside
// quotes each quote is doubled: a"b is written as "a""b".
void WriteField(std::ostream& out, std::string_view field) {
  const bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) {
    out << field;
    return;
  }
  out << '"';
  for (char c : field) {
    if (c == '"') out << '"';
    out << c;
  }
  out << '"';
}

// csv_free releases only the parser's inner buffer, so the struct needs its own delete, in this
// order.
struct ParserDeleter {
  void operator()(csv_parser* parser) const {
    csv_free(parser);
    delete parser;
  }
};

// Collects fields and rows while the parser is fed one line at a time, so
// each row knows the line on which it began: the first line that is not
// blank after the previous row ended.
struct Collector {
  std::size_t currentLine = 0;
  std::size_t rowStartLine = 0;
  bool rowOpen = false;
  std::vector<std::string> fields;
  std::vector<std::pair<std::size_t, std::vector<std::string>>> rows;

  void BeginLine(std::string_view line) {
    ++currentLine;
    if (!rowOpen && line.find_first_not_of("\r\n") != std::string_view::npos) {
      rowOpen = true;
      rowStartLine = currentLine;
    }
  }
  // libcsv calls back through plain C function pointers, so these are static and get the Collector
  // as self. The test for null matters because a string must not be built from a null pointer.
  static void OnField(void* data, std::size_t size, void* self) {
    auto* c = static_cast<Collector*>(self);
    c->fields.emplace_back(data != nullptr ? static_cast<const char*>(data) : "", size);
  }
  static void OnRow(int /*terminator*/, void* self) {
    auto* c = static_cast<Collector*>(self);
    c->rows.emplace_back(c->rowStartLine, std::move(c->fields));
    // A moved-from vector has no promised content, so it is cleared before the next row's fields
    // arrive.
    c->fields.clear();
    c->rowOpen = false;
  }
};

std::string Lowered(std::string s) {
  // Going through unsigned char matters: std::tolower is undefined for the negative values a plain
  // char can have.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

void WriteCsv(std::ostream& out, const std::vector<Message>& messages) {
  out << "number,name,text\r\n";
  for (const Message& m : messages) {
    out << m.Number << ',';
    WriteField(out, m.Name);
    out << ',';
    WriteField(out, m.Text);
    out << "\r\n";
  }
}

InputRows ReadCsv(std::string_view text) {
  InputRows result;
  std::unique_ptr<csv_parser, ParserDeleter> parser(new csv_parser);
  // Strict: a quote inside an unquoted field, or text after a closing quote,
  // is an error rather than a guess. Empty lines are not rows.
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) {
    result.Problems.push_back({0, "out of memory"});
    return result;
  }
  Collector collector;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a final line break find gives npos, and min brings it back to the last index. For
    // "a\nb" the ends are 2 and then 3, so the last line is complete.
    const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
    const std::string_view line = text.substr(start, end - start);
    collector.BeginLine(line);
    // csv_parse returns fewer bytes than it was given when it meets an error, so the count is the
    // test.
    if (csv_parse(parser.get(), line.data(), line.size(), Collector::OnField, Collector::OnRow,
                  &collector) != line.size()) {
      result.Problems.push_back(
          {collector.rowOpen ? collector.rowStartLine : collector.currentLine,
           std::string("malformed CSV: ") + csv_strerror(csv_error(parser.get()))});
      return result;
    }
    start = end;
  }
  // Completes a last row that has no line break after it; under CSV_STRICT_FINI it fails if a
  // quote is still open.
  if (csv_fini(parser.get(), Collector::OnField, Collector::OnRow, &collector) != 0) {
    result.Problems.push_back({collector.rowStartLine, "malformed CSV: a quoted field never ends"});
    return result;
  }
  if (collector.rows.empty()) {
    result.Problems.push_back({0, "no header row number,name,text"});
    return result;
  }

  const auto& header = collector.rows.front().second;
  // An unset entry means the column was not found. Columns may stand in any order and letter case,
  // unknown ones are ignored, and the last of two equal names counts.
  std::array<std::optional<std::size_t>, 3> column;  // number, name, text
  const std::array<const char*, 3> names = {"number", "name", "text"};
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = Lowered(header[i]);
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (name == names[k]) column[k] = i;
    }
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (!column[k]) {
      result.Problems.push_back(
          {collector.rows.front().first, std::string("the header has no column ") + names[k]});
    }
  }
  // Returning only here lets each missing column be reported, and makes the dereferences of column
  // below valid.
  if (!result.Problems.empty()) return result;

  for (std::size_t r = 1; r < collector.rows.size(); ++r) {
    const auto& [line, fields] = collector.rows[r];
    // A row as long as the header keeps the column indexes in range. Other rows are reported and
    // skipped, so one reading finds them all.
    if (fields.size() != header.size()) {
      result.Problems.push_back({line, "expected " + std::to_string(header.size()) +
                                           " fields, found " + std::to_string(fields.size())});
      continue;
    }
    result.Rows.push_back({line, fields[*column[0]], fields[*column[1]], fields[*column[2]]});
  }
  return result;
}
