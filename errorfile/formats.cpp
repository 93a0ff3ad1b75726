/*
 * Holds the table of file formats for error messages and answers questions about it: which format
 * a name or path means, which can be read or written, and whether given settings and records suit
 * one. An entry carries its limits and option flags along with functions that make its writer or
 * run its reader, so the lookups and checks need no case for a particular format. SettingsProblem
 * judges the options as a whole, MayRefuse tells whether a number could fall outside the limits,
 * and RecordProblem judges one message.
 */
#include "errorfile/formats.h"

#include <array>
#include <cctype>
#include <limits>

#include "errorfile/c_header.h"
#include "errorfile/c_source.h"
#include "errorfile/csv_format.h"
#include "errorfile/json_format.h"
#include "errorfile/mc_format.h"
#include "errorfile/msg_format.h"
#include "errorfile/po_format.h"

namespace {

// The extensions are in lower case and without the dot, because FormatForPath lowers the path's
// extension before it compares.
constexpr std::array<std::string_view, 1> CsvExtensions = {"csv"};
constexpr std::array<std::string_view, 1> JsonExtensions = {"json"};
constexpr std::array<std::string_view, 1> CHeaderExtensions = {"h"};
constexpr std::array<std::string_view, 1> CSourceExtensions = {"c"};
constexpr std::array<std::string_view, 1> MsgExtensions = {"msg"};
constexpr std::array<std::string_view, 1> McExtensions = {"mc"};
constexpr std::array<std::string_view, 1> PotExtensions = {"pot"};
constexpr std::array<std::string_view, 1> PoExtensions = {"po"};

// What an int holds on every machine a product is built for, less the one
// value whose constant C cannot write without an expression.
constexpr std::int64_t CIntLowest = -std::int64_t{std::numeric_limits<std::int32_t>::max()};
constexpr std::int64_t CIntHighest = std::numeric_limits<std::int32_t>::max();

std::function<void(const std::string&)> RenameNotes(const WriterSettings& s) {
  // The lambda keeps its own copy of the note function, so a writer can go on using it after the
  // settings are gone. Without a note function, renames pass silently.
  return [note = s.Note](const std::string& line) {
    if (note) note("renamed " + line);
  };
}

// A prefix that was given wins, even an empty one; otherwise it is derived from the base name. The
// source, its companion header and the settings check all call this, so they agree on the prefix.
std::string CSourcePrefix(const WriterSettings& s) {
  return s.Prefix.value_or(DefaultCSourcePrefix(s.BaseName));
}

// The order matters: lookups return the first match, and lists of names come out in this order.
// Designated initialisers must follow the order in which Format declares its fields, and a field
// left out keeps its default.
const std::array<Format, 8> Registry = {{
    {.Name = "csv",
     .Description = "CSV (number,name,text)",
     .Extensions = CsvExtensions,
     .MakeWriter = [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<CsvWriter>(s.Visible, s.Separator);
     },
     .Read = [](InputSource& in, RowSink& sink,
                const ReaderSettings& s) { ReadCsv(in, sink, s.Separator); },
     .HasSeparator = true},
    {.Name = "json",
     .Description = "JSON (an array of objects)",
     .Extensions = JsonExtensions,
     .MakeWriter = [](const WriterSettings&) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<JsonWriter>();
     },
     .Read = [](InputSource& in, RowSink& sink, const ReaderSettings&) { ReadJson(in, sink); }},
    {.Name = "c-header",
     .Description = "C header (#define NAME number)",
     .Extensions = CHeaderExtensions,
     .MakeWriter = [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       // Without a prefix the names get none here, unlike c-source, which falls back on one
       // derived from the base name.
       return std::make_unique<CHeaderWriter>(CHeaderSettings{
           s.BaseName, s.Prefix.value_or(""), s.Offset.value_or(0), s.Visible, RenameNotes(s)});
     },
     .Read = nullptr,
     .LowestNumber = CIntLowest,
     .HighestNumber = CIntHighest,
     .TakesPrefix = true,
     .TakesOffset = true},
    {.Name = "c-source",
     .Description = "C source of lookup functions, and its header beside it",
     .Extensions = CSourceExtensions,
     .MakeWriter = [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       // The header's path is worked out in the same way here and for the companion writer below,
       // so both use one name: out/errors.c goes with out/errors.h.
       return std::make_unique<CSourceWriter>(CSourcePrefix(s), s.Offset.value_or(0),
                                              CompanionPath(s.BaseName, "h"));
     },
     .Read = nullptr,
     .LowestNumber = CIntLowest,
     .HighestNumber = CIntHighest,
     .TakesPrefix = true,
     .TakesOffset = true,
     .CompanionExtension = "h",
     .MakeCompanionWriter = [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       // Takes the prefix and offset from the same settings as the source, so that names and
       // numbers match in the two files. The fourth value is fixed at true here, where c-header
       // passes the Visible setting.
       return std::make_unique<CHeaderWriter>(
           CHeaderSettings{CompanionPath(s.BaseName, "h"), CSourcePrefix(s), s.Offset.value_or(0),
                           true, RenameNotes(s)});
     },
     .CheckSettings =
         [](const WriterSettings& s) { return CSourcePrefixProblem(CSourcePrefix(s)); }},
    {.Name = "msg",
     .Description = "gencat source of a message catalogue (catgets)",
     .Extensions = MsgExtensions,
     .MakeWriter = [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<MsgWriter>(s.Offset.value_or(0));
     },
     .Read = nullptr,
     // gencat's message numbers start at 1 and go as far as an int.
     .LowestNumber = 1,
     .HighestNumber = std::numeric_limits<std::int32_t>::max(),
     .TakesOffset = true},
    {.Name = "mc",
     .Description = "Windows message compiler source (mc, windmc)",
     .Extensions = McExtensions,
     .MakeWriter = [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<McWriter>(s.Prefix.value_or(""), s.Offset.value_or(0), s.Visible,
                                         RenameNotes(s));
     },
     .Read = nullptr,
     // A message id's code is its low 16 bits; windmc cuts a larger one
     // silently.
     .LowestNumber = 0,
     .HighestNumber = 0xFFFF,
     .TakesPrefix = true,
     .TakesOffset = true},
    {.Name = "pot",
     .Description = "gettext PO template (the texts to translate)",
     .Extensions = PotExtensions,
     .MakeWriter = [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       return std::make_unique<PoWriter>(PoWriter::Kind::Template, s.BaseName);
     },
     .Read = nullptr},
    {.Name = "po",
     .Description = "gettext PO translation (msgstr the texts, msgid the source's)",
     .Extensions = PoExtensions,
     .MakeWriter = [](const WriterSettings& s) -> std::unique_ptr<MessageWriter> {
       // Only the translation is given a source and the note function; the template above is made
       // from the base name alone.
       return std::make_unique<PoWriter>(PoWriter::Kind::Translation, s.BaseName, s.Source, s.Note);
     },
     .Read = [](InputSource& in, RowSink& sink, const ReaderSettings& s) { ReadPo(in, sink, s); },
     .TakesSource = true},
}};

// "c-header, c-source or mc".
std::string Listed(bool Format::*takes) {
  // The parameter is a pointer to a bool member of Format, so one function serves every such flag.
  // TakesOffset gives "c-header, c-source, msg or mc".
  std::vector<std::string_view> names;
  for (const Format& format : Registry) {
    if (format.*takes) names.push_back(format.Name);
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += std::string(i == 0                  ? ""
                        : i + 1 == names.size() ? " or "
                                                : ", ") +
            std::string(names[i]);
  return list;
}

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

// The name must match exactly, in its letter case too: "CSV" finds nothing, although a path ending
// in .CSV leads to csv.
const Format* FindFormat(std::string_view name) {
  for (const Format& format : Registry) {
    if (format.Name == name) return &format;
  }
  return nullptr;
}

// Only the part after the last slash counts, so a dot in a folder's name is ignored: a.b/errors
// has no extension, and out/Errors.PO gives po.
const Format* FormatForPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = fileName.rfind('.');
  // A dot at the start makes a hidden file, not an extension, so .po alone has no format.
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

// Options that the format does not take are refused first, then a malformed prefix, then whatever
// the format's own check finds. The first problem is the one returned.
std::optional<std::string> SettingsProblem(const Format& format, const WriterSettings& settings) {
  if (settings.Prefix && !format.TakesPrefix)
    return "--prefix is for " + Listed(&Format::TakesPrefix) + ", not " + std::string(format.Name);
  if (settings.Offset && !format.TakesOffset)
    return "--offset is for " + Listed(&Format::TakesOffset) + ", not " + std::string(format.Name);
  if (settings.Prefix) {
    if (std::optional<std::string> problem = PrefixProblem(*settings.Prefix)) return problem;
  }
  // Runs even when no prefix was given, since c-source also has to check the one derived from the
  // base name.
  if (format.CheckSettings != nullptr) return format.CheckSettings(settings);
  return std::nullopt;
}

// Tries only the two ends of the 16-bit range, as numbers between them stay between them after the
// offset is added. For mc, offset 0 gives -32768, which is too low, while offset 32768 gives 0 to
// 65535, which fits exactly.
bool MayRefuse(const Format& format, const WriterSettings& settings) {
  const std::int64_t offset = settings.Offset.value_or(0);
  return INT16_MIN + offset < format.LowestNumber || INT16_MAX + offset > format.HighestNumber;
}

// Both limits are allowed values. For mc, record -5 named X with offset 3 gives "mc cannot hold
// record -5 (X) as -2: its numbers go from 0 to 65535".
std::optional<std::string> RecordProblem(const Format& format, const WriterSettings& settings,
                                         const Message& message) {
  const std::int64_t offset = settings.Offset.value_or(0);
  // Added in 64 bits, so an offset near the limit of an int does not wrap round before it is
  // compared.
  const std::int64_t number = message.Number + offset;
  if (number >= format.LowestNumber && number <= format.HighestNumber) return std::nullopt;
  std::string problem =
      std::string(format.Name) + " cannot hold record " + std::to_string(message.Number);
  if (!message.Name.empty()) problem += " (" + message.Name + ")";
  if (offset != 0) problem += " as " + std::to_string(number);
  return problem + ": its numbers go from " + std::to_string(format.LowestNumber) + " to " +
         std::to_string(format.HighestNumber);
}

// Replaces the extension or adds one where there is none. With h, out/errors.c becomes
// out/errors.h, a.b/errors becomes a.b/errors.h, and .errors becomes .errors.h.
std::string CompanionPath(std::string_view path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot that starts the file name, or stands in a folder's, is no
  // extension's.
  const bool hasExtension = dot != std::string_view::npos && dot > nameStart;
  return std::string(path.substr(0, hasExtension ? dot : path.size())) + "." +
         std::string(extension);
}
