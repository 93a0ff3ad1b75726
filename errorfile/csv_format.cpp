#include "errorfile/csv_format.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "errorfile/visible_text.h"

namespace {

bool IsControlByte(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// Quoted where another reader could take the field apart: at the separator,
// a quote or a line end, at blanks it would trim, and at any other control
// byte (a foreign record's NUL, ESC or BEL), which some readers end a line
// at. A tab inside is left bare: readers keep it, and the stable form that
// git's diffs are made of stays what it was for the texts that hold one.
void WriteField(std::string& out, std::string_view field, char separator) {
  const bool quote =
      std::any_of(field.begin(), field.end(),
                  [separator](char c) {
                    return c == '"' || c == separator || (IsControlByte(c) && c != '\t');
                  }) ||
      (!field.empty() && (field.front() == ' ' || field.back() == ' ' || field.front() == '\t' ||
                          field.back() == '\t'));
  if (!quote) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

struct ParserDeleter {
  void operator()(csv_parser* parser) const {
    csv_free(parser);
    delete parser;
  }
};
using Parser = std::unique_ptr<csv_parser, ParserDeleter>;

// Every byte of a field is the field's: nothing is a blank to trim.
int NoBlanks(unsigned char /*c*/) {
  return 0;
}

// Strict: a quote inside an unquoted field, or text after a closing quote,
// is an error rather than a guess. Empty lines are not rows.
Parser MakeParser(char separator) {
  Parser parser(new csv_parser);
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) return nullptr;
  csv_set_delim(parser.get(), static_cast<unsigned char>(separator));
  csv_set_space_func(parser.get(), NoBlanks);
  return parser;
}

std::string ParseProblem(csv_parser* parser) {
  const int error = csv_error(parser);
  if (error == CSV_EPARSE)
    return "malformed CSV: a quote inside a field that does not start with one, or something "
           "after a field's closing quote";
  return std::string("malformed CSV: ") + csv_strerror(error);
}

// Collects fields and rows while the parser is fed one line at a time, so
// each row knows the line on which it began: the first line that is not
// blank after the previous row ended.
struct Collector {
  std::size_t currentLine = 0;
  std::size_t rowStartLine = 0;
  bool rowOpen = false;
  std::vector<std::string> fields;
  // The rows completed by the last piece of input fed to the parser.
  std::vector<std::pair<std::size_t, std::vector<std::string>>> rows;

  void BeginLine(std::string_view line) {
    ++currentLine;
    if (!rowOpen && line.find_first_not_of("\r\n") != std::string_view::npos) {
      rowOpen = true;
      rowStartLine = currentLine;
    }
  }
  static void OnField(void* data, std::size_t size, void* self) {
    auto* c = static_cast<Collector*>(self);
    c->fields.emplace_back(data != nullptr ? static_cast<const char*>(data) : "", size);
  }
  static void OnRow(int /*terminator*/, void* self) {
    auto* c = static_cast<Collector*>(self);
    c->rows.emplace_back(c->rowStartLine, std::move(c->fields));
    c->fields.clear();
    c->rowOpen = false;
  }
};

bool OnlyBlanks(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Where the header puts number, name and text; a name is matched in any
// letter case and without the blanks around it.
using Columns = std::array<std::optional<std::size_t>, 3>;
constexpr std::array<const char*, 3> ColumnNames = {"number", "name", "text"};

Columns ColumnsOf(const std::vector<std::string>& header) {
  Columns columns;
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string_view name = header[i];
    const std::size_t first = name.find_first_not_of(" \t");
    name = first == std::string_view::npos
               ? std::string_view()
               : name.substr(first, name.find_last_not_of(" \t") - first + 1);
    for (std::size_t k = 0; k < ColumnNames.size(); ++k) {
      if (name.size() == std::string_view(ColumnNames[k]).size() &&
          std::equal(name.begin(), name.end(), ColumnNames[k], [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
          }))
        columns[k] = i;
    }
  }
  return columns;
}

// The separator of a header line: the first of comma, semicolon and tab by
// which it parts into the three columns' names; else a comma, whose header
// problems are then told.
char HeaderSeparator(std::string_view line) {
  for (const char candidate : {',', ';', '\t'}) {
    const Parser parser = MakeParser(candidate);
    if (!parser) break;
    Collector collector;
    if (csv_parse(parser.get(), line.data(), line.size(), Collector::OnField, Collector::OnRow,
                  &collector) != line.size() ||
        csv_fini(parser.get(), Collector::OnField, Collector::OnRow, &collector) != 0 ||
        collector.rows.empty())
      continue;
    const Columns columns = ColumnsOf(collector.rows.front().second);
    if (std::all_of(columns.begin(), columns.end(), [](const auto& at) { return at.has_value(); }))
      return candidate;
  }
  return ',';
}

std::string SeparatorName(char separator) {
  return separator == '\t' ? std::string("a tab") : std::string(1, separator);
}

// Hands the rows on as they end: the first names the columns.
class RowMaker {
 public:
  RowMaker(RowSink& sink, char separator) : sink_(sink), separator_(separator) {}

  // False when the header lacks a column, which ends the reading.
  bool Take(std::size_t line, std::vector<std::string>& fields) {
    // A line of blanks alone is as empty as an empty one.
    if (fields.size() == 1 && OnlyBlanks(fields.front())) return true;
    if (!width_) return Header(line, fields);
    if (fields.size() != *width_) {
      sink_.Problem({line, "expected " + std::to_string(*width_) + " fields, found " +
                               std::to_string(fields.size())});
      return true;
    }
    sink_.Row({line, std::move(fields[*columns_[0]]), std::move(fields[*columns_[1]]),
               std::move(fields[*columns_[2]])});
    return true;
  }
  bool SawHeader() const { return width_.has_value(); }

 private:
  bool Header(std::size_t line, const std::vector<std::string>& header) {
    columns_ = ColumnsOf(header);
    bool complete = true;
    for (std::size_t k = 0; k < ColumnNames.size(); ++k) {
      if (!columns_[k]) {
        sink_.Problem(
            {line, std::string("the header has no column ") + ColumnNames[k] +
                       (separator_ != ',' ? " (parted by " + SeparatorName(separator_) + ")"
                                          : std::string())});
        complete = false;
      }
    }
    width_ = header.size();
    return complete;
  }

  RowSink& sink_;
  char separator_;
  std::optional<std::size_t> width_;
  Columns columns_;  // number, name, text
};

}  // namespace

void CsvWriter::Begin(std::string& out) {
  for (const char* name : ColumnNames) {
    if (name != ColumnNames.front()) out += separator_;
    out += name;
  }
  out += "\r\n";
}

void CsvWriter::Add(std::string& out, const Message& m) {
  out += std::to_string(m.Number);
  out += separator_;
  WriteField(out, visible_ ? Visible(m.Name) : m.Name, separator_);
  out += separator_;
  WriteField(out, visible_ ? Visible(m.Text) : m.Text, separator_);
  out += "\r\n";
}

void WriteCsv(std::ostream& out, const std::vector<Message>& messages) {
  CsvWriter writer;
  std::string text;
  writer.Begin(text);
  for (const Message& m : messages)
    writer.Add(text, m);
  out << text;
}

void ReadCsv(InputSource& in, RowSink& sink, char separator) {
  if (std::optional<std::string> problem = in.TakeByteOrderMark()) {
    sink.Problem({0, std::move(*problem)});
    return;
  }
  Parser parser;
  Collector collector;
  std::optional<RowMaker> maker;
  const auto handOn = [&] {
    for (auto& [line, fields] : collector.rows) {
      if (!maker->Take(line, fields)) return false;
    }
    collector.rows.clear();
    return true;
  };
  std::string line;
  while (in.ReadLine(line)) {
    if (!parser) {
      if (OnlyBlanks(line)) {
        ++collector.currentLine;
        continue;
      }
      if (separator == 0) separator = HeaderSeparator(line);
      parser = MakeParser(separator);
      if (!parser) {
        sink.Problem({0, "out of memory"});
        return;
      }
      maker.emplace(sink, separator);
    }
    collector.BeginLine(line);
    if (csv_parse(parser.get(), line.data(), line.size(), Collector::OnField, Collector::OnRow,
                  &collector) != line.size()) {
      sink.Problem({collector.rowOpen ? collector.rowStartLine : collector.currentLine,
                    ParseProblem(parser.get())});
      return;
    }
    if (!handOn()) return;
  }
  if (!parser) {
    sink.Problem({0, "no header row number,name,text"});
    return;
  }
  if (csv_fini(parser.get(), Collector::OnField, Collector::OnRow, &collector) != 0) {
    sink.Problem({collector.rowStartLine, "malformed CSV: a quoted field never ends"});
    return;
  }
  if (!handOn()) return;
  if (!maker->SawHeader()) sink.Problem({0, "no header row number,name,text"});
}

InputRows ReadCsv(std::string_view text) {
  InputSource in(text);
  CollectedRows rows;
  ReadCsv(in, rows);
  return std::move(rows.rows);
}
