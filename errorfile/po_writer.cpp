// The PO syntax written here, a piece at a time: libgettextpo writes only a
// whole catalogue held in memory, to a path.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "errorfile/po_checks.h"
#include "errorfile/po_format.h"
#include "errorfile/visible_text.h"

namespace {

void Octal(std::string& out, unsigned char c) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(c));
  out += escape;
}

// A PO string on one line. Control characters, C1 ones too, are escaped,
// so the file shows plainly on a terminal and reads back byte for byte.
void Quoted(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) {
      Octal(out, c);
      Octal(out, static_cast<unsigned char>(text[++i]));
    } else if (c < 0x20 || c == 0x7F) {
      Octal(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += "\"\n";
}

// Now, or SOURCE_DATE_EPOCH for a build that must come out the same.
std::string Date() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == '\0') now = static_cast<std::time_t>(seconds);
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &utc);
  return text;
}

void HeaderField(std::string& out, const std::string& field) {
  Quoted(out, field + "\n");
}

}  // namespace

PoWriter::PoWriter(Kind kind, std::string project, MessageSource source,
                   std::function<void(const std::string&)> note)
    : kind_(kind), project_(Visible(project)), source_(std::move(source)), note_(std::move(note)) {
  if (const std::size_t dot = project_.rfind('.'); dot != std::string::npos && dot != 0)
    project_.resize(dot);
}

void PoWriter::Note(const std::string& line) const {
  if (note_) note_(line);
}

void PoWriter::Begin(std::string& out) {
  const std::string date = Date();
  out += "# Messages of " + project_ + ", made by errfile.\n";
  // As xgettext makes a template: the header is msginit's to fill in.
  if (kind_ == Kind::Template) out += "#, fuzzy\n";
  out += "msgid \"\"\nmsgstr \"\"\n";
  HeaderField(out, "Project-Id-Version: " + project_);
  if (kind_ == Kind::Template) {
    HeaderField(out, "POT-Creation-Date: " + date);
    HeaderField(out, "PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE");
    HeaderField(out, "Last-Translator: FULL NAME <EMAIL@ADDRESS>");
    HeaderField(out, "Language-Team: LANGUAGE <LL@li.org>");
  } else {
    HeaderField(out, "PO-Revision-Date: " + date);
    HeaderField(out, "Last-Translator: ");
    HeaderField(out, "Language-Team: ");
  }
  HeaderField(out, "Language: ");
  HeaderField(out, "MIME-Version: 1.0");
  HeaderField(out, "Content-Type: text/plain; charset=UTF-8");
  HeaderField(out, "Content-Transfer-Encoding: 8bit");
  if (source_) nextSource_ = source_();
}

void PoWriter::Entry(std::string& out, const Message& message, const std::string& msgid,
                     const std::string& msgstr) {
  out += '\n';
  // A name holds no line break by the rules; one from another program must
  // not end the comment and start an entry of its own.
  if (!message.Name.empty()) out += "#. " + Visible(message.Name) + '\n';
  bool fuzzy = false;
  if (kind_ == Kind::Translation && msgid != msgstr) {
    if (const std::optional<std::string> problem = PoCheck::EntryProblem(msgid, msgstr)) {
      fuzzy = true;
      Note(std::to_string(message.Number) +
           ": marked fuzzy, as msgfmt --check would refuse it: " + *problem);
    }
  }
  const bool cFormat = PoCheck::IsCFormat(msgid);
  if (fuzzy || cFormat) {
    out += "#, ";
    out += fuzzy && cFormat ? "fuzzy, c-format" : fuzzy ? "fuzzy" : "c-format";
    out += '\n';
  }
  out += "msgctxt \"" + std::to_string(message.Number) + "\"\n";
  out += "msgid ";
  Quoted(out, msgid);
  out += "msgstr ";
  Quoted(out, msgstr);
}

void PoWriter::SourceBefore(std::string& out, std::optional<std::int16_t> number) {
  while (nextSource_ && (!number || nextSource_->Number < *number)) {
    Entry(out, *nextSource_, nextSource_->Text, "");
    nextSource_ = source_();
  }
}

void PoWriter::Add(std::string& out, const Message& message) {
  if (kind_ == Kind::Template) {
    Entry(out, message, message.Text, "");
    return;
  }
  if (!source_) {
    Entry(out, message, message.Text, message.Text);
    return;
  }
  SourceBefore(out, message.Number);
  if (nextSource_ && nextSource_->Number == message.Number) {
    Entry(out, message, nextSource_->Text, message.Text);
    nextSource_ = source_();
    return;
  }
  Note(std::to_string(message.Number) + ": not in the source; its own text stands as the msgid");
  Entry(out, message, message.Text, message.Text);
}

void PoWriter::End(std::string& out) {
  if (kind_ == Kind::Translation && source_) SourceBefore(out, std::nullopt);
}
