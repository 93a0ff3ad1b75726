#include "errorfile/csv_format.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "errorfile/visible_text.h"

namespace {

void WriteField(std::string& out, std::string_view field) {
  const bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' ' ||
                                         field.front() == '\t' || field.back() == '\t'));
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

std::string Lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Hands the rows on as they end: the first names the columns.
class RowMaker {
 public:
  explicit RowMaker(RowSink& sink) : sink_(sink) {}

  // False when the header lacks a column, which ends the reading.
  bool Take(std::size_t line, std::vector<std::string>& fields) {
    if (!width_) return Header(line, fields);
    if (fields.size() != *width_) {
      sink_.Problem({line, "expected " + std::to_string(*width_) + " fields, found " +
                               std::to_string(fields.size())});
      return true;
    }
    sink_.Row({line, std::move(fields[*column_[0]]), std::move(fields[*column_[1]]),
               std::move(fields[*column_[2]])});
    return true;
  }
  bool SawHeader() const { return width_.has_value(); }

 private:
  bool Header(std::size_t line, const std::vector<std::string>& header) {
    const std::array<const char*, 3> names = {"number", "name", "text"};
    for (std::size_t i = 0; i < header.size(); ++i) {
      const std::string name = Lowered(header[i]);
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (name == names[k]) column_[k] = i;
      }
    }
    bool complete = true;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (!column_[k]) {
        sink_.Problem({line, std::string("the header has no column ") + names[k]});
        complete = false;
      }
    }
    width_ = header.size();
    return complete;
  }

  RowSink& sink_;
  std::optional<std::size_t> width_;
  std::array<std::optional<std::size_t>, 3> column_;  // number, name, text
};

}  // namespace

void CsvWriter::Begin(std::string& out) {
  out += "number,name,text\r\n";
}

void CsvWriter::Add(std::string& out, const Message& m) {
  out += std::to_string(m.Number);
  out += ',';
  WriteField(out, visible_ ? Visible(m.Name) : m.Name);
  out += ',';
  WriteField(out, visible_ ? Visible(m.Text) : m.Text);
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

void ReadCsv(InputSource& in, RowSink& sink) {
  if (std::optional<std::string> problem = in.TakeByteOrderMark()) {
    sink.Problem({0, std::move(*problem)});
    return;
  }
  std::unique_ptr<csv_parser, ParserDeleter> parser(new csv_parser);
  // Strict: a quote inside an unquoted field, or text after a closing quote,
  // is an error rather than a guess. Empty lines are not rows.
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) {
    sink.Problem({0, "out of memory"});
    return;
  }
  Collector collector;
  RowMaker maker(sink);
  const auto handOn = [&] {
    for (auto& [line, fields] : collector.rows) {
      if (!maker.Take(line, fields)) return false;
    }
    collector.rows.clear();
    return true;
  };
  std::string line;
  while (in.ReadLine(line)) {
    collector.BeginLine(line);
    if (csv_parse(parser.get(), line.data(), line.size(), Collector::OnField, Collector::OnRow,
                  &collector) != line.size()) {
      sink.Problem({collector.rowOpen ? collector.rowStartLine : collector.currentLine,
                    std::string("malformed CSV: ") + csv_strerror(csv_error(parser.get()))});
      return;
    }
    if (!handOn()) return;
  }
  if (csv_fini(parser.get(), Collector::OnField, Collector::OnRow, &collector) != 0) {
    sink.Problem({collector.rowStartLine, "malformed CSV: a quoted field never ends"});
    return;
  }
  if (!handOn()) return;
  if (!maker.SawHeader()) sink.Problem({0, "no header row number,name,text"});
}

InputRows ReadCsv(std::string_view text) {
  InputSource in(text);
  CollectedRows rows;
  ReadCsv(in, rows);
  return std::move(rows.rows);
}
