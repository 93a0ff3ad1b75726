// gettext's PO files, the form translators' tools (Poedit, Lokalize, Qt
// Linguist, Weblate) read and write: one entry per record, its number as
// the msgctxt, its name as the extracted comment ("#. NAME"), its text as
// the msgid of a template (.pot), or as the msgstr beside the text it
// translates (.po). An entry is marked c-format exactly where gettext takes
// the msgid for a C format string with directives. UTF-8 throughout.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "errorfile/formats.h"
#include "errorfile/input_source.h"
#include "errorfile/message.h"

class PoWriter : public MessageWriter {
 public:
  enum class Kind { Template, Translation };

  // project names the catalogue in its header. A translation with a source
  // (records in number order) takes its msgids from the source's texts:
  // a source record the file lacks comes untranslated, a record the source
  // lacks has its own text as the msgid, and an entry msgfmt --check would
  // refuse is marked fuzzy; note hears each of these.
  PoWriter(Kind kind, std::string project, MessageSource source = {},
           std::function<void(const std::string&)> note = {});
  void Begin(std::string& out) override;
  void Add(std::string& out, const Message& message) override;
  void End(std::string& out) override;

 private:
  void Entry(std::string& out, const Message& message, const std::string& msgid,
             const std::string& msgstr);
  // The source's records before number (all that are left: none).
  void SourceBefore(std::string& out, std::optional<std::int16_t> number);
  void Note(const std::string& line) const;

  Kind kind_;
  std::string project_;
  MessageSource source_;
  std::function<void(const std::string&)> note_;
  std::optional<Message> nextSource_;
};

// Reads a PO file with libgettextpo: each entry's number from its msgctxt,
// its name from the first line of its extracted comment (or from the
// settings' source names), its text from the msgstr. An entry left
// untranslated or marked fuzzy keeps its msgid, and the settings' Note
// hears how many did. The header and obsolete entries are skipped; a file
// in another charset is converted. Problems name the line of the entry's
// msgid; a PO file gettext finds malformed gives only gettext's problems.
void ReadPo(InputSource& in, RowSink& sink, const ReaderSettings& settings);
