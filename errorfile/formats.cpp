#include "errorfile/formats.h"

#include <array>
#include <cctype>

#include "errorfile/c_header.h"
#include "errorfile/csv_format.h"
#include "errorfile/json_format.h"
#include "errorfile/po_format.h"

namespace {

constexpr std::array<std::string_view, 1> CsvExtensions = {"csv"};
constexpr std::array<std::string_view, 1> JsonExtensions = {"json"};
constexpr std::array<std::string_view, 1> CHeaderExtensions = {"h"};
constexpr std::array<std::string_view, 1> PotExtensions = {"pot"};
constexpr std::array<std::string_view, 1> PoExtensions = {"po"};

const std::array<Format, 5> Registry = {{
    {"csv", "CSV (number,name,text)", CsvExtensions,
     [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<CsvWriter>(s.Visible, s.Separator);
     },
     [](InputSource& in, RowSink& sink, const ReaderSettings& s) {
       ReadCsv(in, sink, s.Separator);
     },
     false, true},
    {"json", "JSON (an array of objects)", JsonExtensions,
     [](const WriterSettings&) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<JsonWriter>();
     },
     [](InputSource& in, RowSink& sink, const ReaderSettings&) { ReadJson(in, sink); }},
    {"c-header", "C header (#define NAME number)", CHeaderExtensions,
     [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<CHeaderWriter>(s.BaseName, [note = s.Note](const std::string& line) {
         if (note) note("renamed " + line);
       });
     },
     nullptr},
    {"pot", "gettext PO template (the texts to translate)", PotExtensions,
     [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<PoWriter>(PoWriter::Kind::Template, s.BaseName);
     },
     nullptr},
    {"po", "gettext PO translation (msgstr the texts, msgid the source's)", PoExtensions,
     [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<PoWriter>(PoWriter::Kind::Translation, s.BaseName, s.Source, s.Note);
     },
     [](InputSource& in, RowSink& sink, const ReaderSettings& s) { ReadPo(in, sink, s); }, true},
}};

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

}  // namespace

std::span<const Format> Formats() {
  return Registry;
}

const Format* FindFormat(std::string_view name) {
  for (const Format& format : Registry) {
    if (format.Name == name) return &format;
  }
  return nullptr;
}

const Format* FormatForPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return nullptr;
  const std::string extension = Lowered(fileName.substr(dot + 1));
  for (const Format& format : Registry) {
    for (const std::string_view known : format.Extensions) {
      if (known == extension) return &format;
    }
  }
  return nullptr;
}

std::vector<std::string> WritableFormatNames() {
  std::vector<std::string> names;
  for (const Format& format : Registry) {
    if (format.CanWrite()) names.emplace_back(format.Name);
  }
  return names;
}

std::vector<std::string> ReadableFormatNames() {
  std::vector<std::string> names;
  for (const Format& format : Registry) {
    if (format.CanRead()) names.emplace_back(format.Name);
  }
  return names;
}
