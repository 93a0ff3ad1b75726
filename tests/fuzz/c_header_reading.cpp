/*
 * Takes a header apart in the order of C's translation phases: trigraphs, spliced lines, comments,
 * then tokens, which ReadCHeader matches line by line against the one form allowed. It splits the
 * text twice, with trigraphs replaced and without, and takes the code from the first reading and
 * the comments from the second. The first problem met ends the reading, and the guard and defines
 * may then be filled in part, so callers must look at problem first. The functions share no state,
 * and the checks of names and the undoing of escapes can be used alone.
 */
#include "tests/fuzz/c_header_reading.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string_view>

namespace fuzzsupport {
namespace {

std::string WithoutTrigraphs(const std::string& text) {
  static constexpr std::string_view From = "=(/)'<!>-";
  static constexpr std::string_view To = "#[\\]^{|}~";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '?' && i + 2 < text.size() && text[i + 1] == '?') {
      const auto which = From.find(text[i + 2]);
      if (which != std::string_view::npos) {
        out += To[which];
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string Spliced(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

struct CodeLine {
  std::string code;
  std::vector<std::string> comments;
};

// Comments become blanks; a comment is kept with the line on which it
// starts. A "/*" inside a comment is a problem: compilers warn of it.
bool SplitLines(const std::string& text, std::vector<CodeLine>& lines, std::string& problem) {
  lines.emplace_back();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) {
        problem = "a comment never ends";
        return false;
      }
      std::string body = text.substr(i + 2, end - i - 2);
      if (body.find("/*") != std::string::npos) {
        problem = "\"/*\" inside a comment";
        return false;
      }
      if (body.find('\n') != std::string::npos) {
        problem = "a comment over two lines";
        return false;
      }
      lines.back().comments.push_back(std::move(body));
      lines.back().code += ' ';
      // Leaves i on the closing slash; the loop then steps past it.
      i = end + 1;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      problem = "a // comment";
      return false;
    } else if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back().code += c;
    }
  }
  return true;
}

// A run of letters, digits and underscores is one token, and each other character is a token by
// itself, so (-7) gives four. Only space and tab are skipped: a CR becomes a token, and a line
// ended by CR LF is refused later.
std::vector<std::string> Tokens(const std::string& code) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < code.size()) {
    const auto c = static_cast<unsigned char>(code[i]);
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (std::isalnum(c) != 0 || c == '_') {
      std::size_t end = i;
      while (end < code.size() &&
             (std::isalnum(static_cast<unsigned char>(code[end])) != 0 || code[end] == '_'))
        ++end;
      tokens.push_back(code.substr(i, end - i));
      i = end;
    } else {
      tokens.emplace_back(1, code[i]);
      ++i;
    }
  }
  return tokens;
}

// An integer constant as C reads it: a leading 0 makes it octal.
std::optional<std::int32_t> Constant(const std::string& token) {
  if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  // With base 8, 010 is 8, and 08 is refused because the conversion stops before the 8.
  const int base = token.size() > 1 && token.front() == '0' ? 8 : 10;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, base);
  // Catches a value beyond 32 bits as well as digits left over.
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// NAME VALUE, where VALUE is a constant or (-constant).
std::optional<std::int32_t> DefinedValue(const std::vector<std::string>& tokens) {
  // Counts include #, define and the name: "#define A 5" has 4 tokens, "#define A (-5)" has 7. A
  // negative value without parentheses has 5 and is refused.
  if (tokens.size() == 4) return Constant(tokens[3]);
  if (tokens.size() == 7 && tokens[3] == "(" && tokens[4] == "-" && tokens[6] == ")") {
    const std::optional<std::int32_t> magnitude = Constant(tokens[5]);
    if (magnitude) return -*magnitude;
  }
  return std::nullopt;
}

}  // namespace

bool IsCIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) != 0) return false;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
    // isalnum depends on the locale and could accept such bytes as letters; identifiers here are
    // ASCII only.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsCKeywordOrReserved(const std::string& name) {
  // The size must match the list: with fewer entries the rest would be empty views, which an empty
  // name would equal.
  static constexpr std::array<std::string_view, 44> Keywords = {
      "alignas",      "alignof",  "auto",          "bool",      "break",
      "case",         "char",     "const",         "constexpr", "continue",
      "default",      "do",       "double",        "else",      "enum",
      "extern",       "false",    "float",         "for",       "goto",
      "if",           "inline",   "int",           "long",      "nullptr",
      "register",     "restrict", "return",        "short",     "signed",
      "sizeof",       "static",   "static_assert", "struct",    "switch",
      "thread_local", "true",     "typedef",       "typeof",    "typeof_unqual",
      "union",        "unsigned", "void",          "volatile"};
  // The preprocessor's own, and the macros of the standard headers that
  // nearly every C file sees.
  if (name == "while" || name == "defined" || name == "NULL" || name == "errno") return true;
  // Also covers keywords such as _Bool and _Static_assert, which the table therefore leaves out.
  if (!name.empty() && name.front() == '_') return true;
  for (const std::string_view keyword : Keywords) {
    if (name == keyword) return true;
  }
  return false;
}

HeaderReading ReadCHeader(const std::string& text) {
  HeaderReading reading;
  std::vector<CodeLine> lines;
  if (!SplitLines(Spliced(WithoutTrigraphs(text)), lines, reading.problem)) return reading;
  // The comments as written: a trigraph in one changes nothing unless it
  // splices a line, which the reading above has seen.
  std::vector<CodeLine> written;
  if (!SplitLines(Spliced(text), written, reading.problem)) return reading;
  // Comments are carried over by line index below, so both readings must have the same lines and,
  // on each line, as many comments.
  if (written.size() != lines.size()) {
    reading.problem = "a trigraph joins two lines";
    return reading;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (written[i].comments.size() != lines[i].comments.size()) {
      reading.problem = "a trigraph moves the end of a comment";
      return reading;
    }
    lines[i].comments = std::move(written[i].comments);
  }
  // Moves forward only: guard test, guard definition, the defines, the end. Blank lines are
  // skipped throughout, and a line with only a comment is refused just among the defines. Once End
  // is reached, another directive is an unexpected line.
  enum class Expect { Ifndef, GuardDefine, Body, End } expect = Expect::Ifndef;
  for (const CodeLine& line : lines) {
    const std::vector<std::string> tokens = Tokens(line.code);
    if (tokens.empty()) {
      if (!line.comments.empty() && expect == Expect::Body) {
        reading.problem = "a comment on a line of its own";
        return reading;
      }
      continue;
    }
    if (tokens[0] != "#" || tokens.size() < 2) {
      reading.problem = "a line that is no directive: " + line.code;
      return reading;
    }
    const std::string& directive = tokens[1];
    if (expect == Expect::Ifndef && directive == "ifndef" && tokens.size() == 3) {
      reading.guard = tokens[2];
      expect = Expect::GuardDefine;
    } else if (expect == Expect::GuardDefine && directive == "define" && tokens.size() == 3 &&
               tokens[2] == reading.guard) {
      // The second guard line must repeat the name of the first, or a double inclusion would not
      // be stopped.
      expect = Expect::Body;
    } else if (expect == Expect::Body && directive == "define" && tokens.size() >= 4) {
      const std::optional<std::int32_t> value = DefinedValue(tokens);
      if (!value) {
        reading.problem = "a value that is no integer constant: " + line.code;
        return reading;
      }
      reading.defines.push_back({tokens[2], *value, line.comments});
    } else if (expect == Expect::Body && directive == "endif" && tokens.size() == 2) {
      expect = Expect::End;
    } else {
      reading.problem = "an unexpected line: " + line.code;
      return reading;
    }
  }
  // Reached without a problem on an empty text or one cut short, which no single line could show.
  if (expect != Expect::End) reading.problem = "the header does not end with #endif";
  return reading;
}

std::optional<std::string> Unescaped(const std::string& comment) {
  std::string out;
  for (std::size_t i = 0; i < comment.size(); ++i) {
    if (comment[i] != '\\') {
      out += comment[i];
      continue;
    }
    // A backslash as the last character escapes nothing, so the whole comment is refused.
    if (++i == comment.size()) return std::nullopt;
    const char kind = comment[i];
    if (kind == '\\') {
      out += '\\';
    } else if (kind == 't') {
      out += '\t';
    } else if (kind == 'n') {
      out += '\n';
    } else if (kind == 'r') {
      out += '\r';
    } else if (kind == 'x' || kind == 'u') {
      // The digit count is fixed, so \x41B is A followed by a plain B.
      const std::size_t digits = kind == 'x' ? 2 : 4;
      if (i + digits >= comment.size()) return std::nullopt;
      unsigned code = 0;
      const auto [end, error] =
          std::from_chars(comment.data() + i + 1, comment.data() + i + 1 + digits, code, 16);
      // Fewer hex digits than required stop the conversion early, and end then falls short.
      if (error != std::errc() || end != comment.data() + i + 1 + digits) return std::nullopt;
      i += digits;
      // The code is a character's number and is put out as UTF-8: \x85 becomes the bytes 0xC2
      // 0x85. Two bytes reach up to 0x7FF; a higher code is refused.
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace fuzzsupport
