// The formats in which records leave and enter an error-message file, one
// row each, found by name or by a file's extension in any letter case. The
// editor's Export and Import and errfile's export and import reach them only
// here, so that a format is one row and one file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
  // Whether the settings' Separator means something to it.
  bool HasSeparator = false;

  bool CanWrite() const { return MakeWriter != nullptr; }
  bool CanRead() const { return Read != nullptr; }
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
