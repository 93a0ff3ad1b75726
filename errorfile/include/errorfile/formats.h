// The formats in which records leave and enter an error-message file, one
// row each, found by name or by a file's extension in any letter case. The
// editor's Export and Import and errfile's export and import reach them only
// here, so that a format is one row and one file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errorfile/input_source.h"
#include "errorfile/message.h"

// What a writer may need beyond the records.
struct WriterSettings {
  // The output's base name (the file's when the output has none): a C
  // header's guard is made from it.
  std::string BaseName;
  // Control characters escaped, for a terminal; else every byte as it is.
  bool Visible = false;
  // Hears a line for the person exporting, e.g. a name that had to change.
  std::function<void(const std::string&)> Note;
  // The records of the language translated from (a format that takes a
  // source): its texts are what is translated. Unset: each record's own.
  MessageSource Source = {};
  // Put before every name a C file gives a record; none: the format's own
  // (a C source's is its base name, "app_errors_").
  std::optional<std::string> Prefix = {};
  // Added to every number written.
  std::optional<std::int64_t> Offset = {};
  // Between the fields, for a format that has a separator.
  char Separator = ',';
};

// What a reader may need beyond the input.
struct ReaderSettings {
  // The names of the language translated from, by number, and what to call
  // it in messages (a format that takes a source): a translation takes its
  // names from there. Null: from the input.
  const std::map<std::int16_t, std::string>* SourceNames = nullptr;
  std::string SourceLabel;
  // Hears a line for the person importing, e.g. what was left untranslated.
  std::function<void(const std::string&)> Note;
  // Between the fields, for a format that has a separator; 0: found from
  // the input.
  char Separator = 0;
};

struct Format {
  std::string_view Name;         // as --format takes it
  std::string_view Description;  // for help texts and file dialogs
  // Lower case, without the dot; the first is the one proposed.
  std::span<const std::string_view> Extensions;
  // Null when the format is only read.
  std::unique_ptr<MessageWriter> (*MakeWriter)(const WriterSettings& settings);
  // Null when the format is only written.
  void (*Read)(InputSource& in, RowSink& sink, const ReaderSettings& settings);
  // Whether the format is a translation of other records (--source).
  bool TakesSource = false;
  // The numbers the format can hold, the offset added; the export refuses
  // a record outside.
  std::int64_t LowestNumber = INT16_MIN;
  std::int64_t HighestNumber = INT16_MAX;
  // Whether WriterSettings' Prefix and Offset mean something to it.
  bool TakesPrefix = false;
  bool TakesOffset = false;
  // A second file written beside the first (a C source's header), named as
  // the first with this extension (CompanionPath); empty and null for a
  // format of one file, which alone can go to standard output.
  std::string_view CompanionExtension = {};
  std::unique_ptr<MessageWriter> (*MakeCompanionWriter)(const WriterSettings& settings) = nullptr;
  // Why the settings do not suit the format beyond what the members above
  // say; null when there is nothing more to check.
  std::optional<std::string> (*CheckSettings)(const WriterSettings& settings) = nullptr;
  // Whether the settings' Separator means something to it.
  bool HasSeparator = false;

  bool CanWrite() const { return MakeWriter != nullptr; }
  bool CanRead() const { return Read != nullptr; }
  bool WritesTwoFiles() const { return MakeCompanionWriter != nullptr; }
};

// Every format, in the order help texts list them.
std::span<const Format> Formats();
// The format of that name; null when there is none.
const Format* FindFormat(std::string_view name);
// The format whose extension the path's file name ends in, in any letter
// case; null when none has it.
const Format* FormatForPath(std::string_view path);
// The names of the formats that can be written, or read.
std::vector<std::string> WritableFormatNames();
std::vector<std::string> ReadableFormatNames();

// Why the settings do not suit the format: a Prefix or an Offset given to a
// format that takes none, a prefix that cannot start a C name. None when
// they suit it.
std::optional<std::string> SettingsProblem(const Format& format, const WriterSettings& settings);
// Whether a record of some 16-bit number would fall outside the numbers the
// format holds, with the settings' offset.
bool MayRefuse(const Format& format, const WriterSettings& settings);
// Why the record cannot be written in the format, e.g. "msg cannot hold
// record 0 (ZERO): its numbers go from 1 to 2147483647"; none when it can.
std::optional<std::string> RecordProblem(const Format& format, const WriterSettings& settings,
                                         const Message& message);
// path with its file name's extension, if any, replaced by extension:
// where a format of two files puts its second ("out/app.c" -> "out/app.h").
std::string CompanionPath(std::string_view path, std::string_view extension);
