// The PO input is read by libgettextpo, which reads only from a path: the
// bytes go to a private temporary file first, and nothing here parses PO.
#include <gettext-po.h>
#include <iconv.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "errorfile/po_format.h"
#include "errorfile/record_rules.h"
#include "gettext_problems.h"

namespace {

// More than the largest catalogue an error-message file can give, every
// byte escaped, with room for translators' comments: a larger input is not
// a translation of one, and is not copied to the disk.
constexpr std::uint64_t MostInput = std::uint64_t{1} << 30;

// A temporary file of this user's alone, removed with the object.
class Spool {
 public:
  ~Spool() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  // Copies in; problem says why not. lines gets the line of each msgid
  // keyword, in order: libgettextpo does not give a message's line.
  bool Fill(InputSource& in, std::vector<std::size_t>& lines, std::string& problem);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The first bytes of a line after its blanks: the msgid keyword, not
// msgid_plural, and not "#~ msgid" or "#| msgid", which are comments.
bool IsMsgid(const std::string& head) {
  return head.size() == 6 && head.starts_with("msgid") &&
         (head[5] == ' ' || head[5] == '\t' || head[5] == '"');
}

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool Spool::Fill(InputSource& in, std::vector<std::size_t>& lines, std::string& problem) {
  const char* folder = std::getenv("TMPDIR");
  std::string path =
      std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/errfile-po-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    problem = "cannot keep the PO input for reading in " + path.substr(0, path.rfind('/')) + ": " +
              std::strerror(errno);
    return false;
  }
  path_ = path;
  const std::unique_ptr<std::FILE, FileClose> out(fdopen(fd, "wb"));
  if (!out) {
    close(fd);
    problem = std::string("cannot keep the PO input for reading: ") + std::strerror(errno);
    return false;
  }
  // A byte at a time, in blocks: a line may be as long as the input.
  std::string block;
  std::string head;
  std::size_t line = 1;
  bool written = true;
  for (int c = in.Get(); c != EOF && written; c = in.Get()) {
    block += static_cast<char>(c);
    if (c == '\n') {
      ++line;
      head.clear();
    } else if (head.size() < 6 && !(head.empty() && (c == ' ' || c == '\t'))) {
      head += static_cast<char>(c);
      if (IsMsgid(head)) lines.push_back(line);
    }
    if (block.size() == 1 << 16 || in.AtEnd()) {
      if (in.BytesRead() > MostInput) {
        problem = "the input is larger than 1 GiB, more than any error-message file translates to";
        return false;
      }
      written = std::fwrite(block.data(), 1, block.size(), out.get()) == block.size();
      block.clear();
    }
  }
  if (std::fflush(out.get()) != 0 || std::ferror(out.get()) != 0) {
    problem = std::string("cannot keep the PO input for reading: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// The header's charset, to UTF-8.
class Charset {
 public:
  ~Charset() {
    if (convert_ != reinterpret_cast<iconv_t>(-1)) iconv_close(convert_);
  }
  // False, with problem set, for a charset iconv does not know.
  bool Open(const char* header, std::string& problem) {
    std::string name;
    if (header != nullptr) {
      const std::unique_ptr<char, decltype(&std::free)> type(
          po_header_field(header, "Content-Type"), &std::free);
      const char* at = type ? strcasestr(type.get(), "charset=") : nullptr;
      if (at != nullptr) {
        name = at + 8;
        name.resize(name.find_first_of("; \t") == std::string::npos ? name.size()
                                                                    : name.find_first_of("; \t"));
      }
    }
    // A template's placeholder, or none: taken as UTF-8, which the rules
    // check byte by byte.
    for (const char* same : {"", "CHARSET", "UTF-8", "UTF8", "ASCII", "US-ASCII"}) {
      if (strcasecmp(name.c_str(), same) == 0) return true;
    }
    convert_ = iconv_open("UTF-8", name.c_str());
    if (convert_ == reinterpret_cast<iconv_t>(-1)) {
      problem = "the PO file's charset " + name + " is not known here";
      return false;
    }
    name_ = name;
    return true;
  }

  // The text in UTF-8; none when it is not in the charset.
  std::optional<std::string> Utf8(const char* text) const {
    if (convert_ == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    iconv(convert_, nullptr, nullptr, nullptr, nullptr);
    std::string in(text);
    std::string out(in.size() * 4 + 4, '\0');
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    if (iconv(convert_, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1))
      return std::nullopt;
    out.resize(out.size() - toLeft);
    return out;
  }
  const std::string& Name() const { return name_; }

 private:
  iconv_t convert_ = reinterpret_cast<iconv_t>(-1);
  std::string name_;
};

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "3 entries untranslated, kept in the source language; 1 fuzzy"
std::string KeptCount(std::size_t untranslated, std::size_t fuzzy) {
  if (untranslated == 0)
    return Plural(fuzzy, "entry", "entries") + " fuzzy, kept in the source language";
  std::string line =
      Plural(untranslated, "entry", "entries") + " untranslated, kept in the source language";
  if (fuzzy != 0) line += "; " + std::to_string(fuzzy) + " fuzzy";
  return line;
}

}  // namespace

void ReadPo(InputSource& in, RowSink& sink, const ReaderSettings& settings) {
  Spool spool;
  std::vector<std::size_t> msgidLines;
  std::string problem;
  if (!spool.Fill(in, msgidLines, problem)) {
    sink.Problem({0, problem});
    return;
  }
  if (in.Failed()) return;  // the caller names the read's failure

  GettextProblems found;
  const Catalogue catalogue(found.Read(spool.Path().c_str()));
  for (GettextProblem& p : found.problems)
    sink.Problem({p.Line, std::move(p.What)});
  if (!found.problems.empty()) return;
  if (!catalogue) {
    sink.Problem({0, std::string("cannot read the PO input: ") + std::strerror(errno)});
    return;
  }
  const char* const* domains = po_file_domains(catalogue.get());
  if (domains[0] != nullptr && domains[1] != nullptr) {
    sink.Problem({0, std::string("the PO file holds more than one domain (") + domains[1] +
                         "): one error-message file is one"});
    return;
  }
  Charset charset;
  // A copy of the header's, the caller's to free though declared const.
  const std::unique_ptr<char, decltype(&std::free)> header(
      const_cast<char*>(po_file_domain_header(catalogue.get(), nullptr)), &std::free);
  if (!charset.Open(header.get(), problem)) {
    sink.Problem({0, problem});
    return;
  }

  // The messages come in the file's order, so the n-th that is not
  // obsolete has the n-th msgid line; a count that differs leaves lines
  // unknown rather than wrong.
  std::size_t live = 0;
  {
    const MessageIterator counting(po_message_iterator(catalogue.get(), nullptr));
    while (po_message_t message = po_next_message(counting.get()))
      live += po_message_is_obsolete(message) != 0 ? 0u : 1u;
  }
  const bool linesKnown = live == msgidLines.size();

  std::size_t untranslated = 0;
  std::size_t fuzzy = 0;
  std::size_t index = 0;
  const MessageIterator messages(po_message_iterator(catalogue.get(), nullptr));
  while (po_message_t message = po_next_message(messages.get())) {
    if (po_message_is_obsolete(message)) continue;
    const std::size_t line = linesKnown ? msgidLines[index] : 0;
    ++index;
    const char* context = po_message_msgctxt(message);
    const char* msgid = po_message_msgid(message);
    if (context == nullptr && *msgid == '\0') continue;  // the header
    if (context == nullptr) {
      sink.Problem({line, "the entry has no msgctxt, which holds the record's number"});
      continue;
    }
    if (po_message_msgid_plural(message) != nullptr) {
      sink.Problem({line, "the entry has plural forms, which a record cannot hold"});
      continue;
    }
    const char* msgstr = po_message_msgstr(message);
    const bool translated = *msgstr != '\0';
    const bool kept = !translated || po_message_is_fuzzy(message) != 0;
    if (kept && *msgid != '\0') ++(translated ? fuzzy : untranslated);

    InputRow row;
    row.Line = line;
    const std::optional<std::string> number = charset.Utf8(context);
    const std::optional<std::string> text = charset.Utf8(kept ? msgid : msgstr);
    const std::optional<std::string> comment = charset.Utf8(po_message_extracted_comments(message));
    if (!number || !text || !comment) {
      sink.Problem({line, "the entry is not in the PO file's charset " + charset.Name()});
      continue;
    }
    row.Number = *number;
    row.Text = *text;
    if (settings.SourceNames != nullptr) {
      std::string ignored;
      if (const std::optional<std::int16_t> n = RecordRules::CheckNumber(row.Number, ignored)) {
        const auto name = settings.SourceNames->find(*n);
        if (name == settings.SourceNames->end()) {
          sink.Problem({line, "number " + row.Number + " is not in " + settings.SourceLabel});
          continue;
        }
        row.Name = name->second;
      }
    } else {
      row.Name = comment->substr(0, comment->find('\n'));
    }
    sink.Row(std::move(row));
  }
  if ((untranslated != 0 || fuzzy != 0) && settings.Note)
    settings.Note(KeptCount(untranslated, fuzzy));
}
