/*
 * Makes text fit to show on one line by writing control characters as escapes. Visible takes UTF-8
 * and AppendVisibleFileText the file's cp1252 bytes; both share Escape, so a control character
 * looks the same from either.
 */
#include "errorfile/visible_text.h"

#include <cstdio>

#include "errorfile/cp1252.h"

namespace {

void Escape(std::string& out, unsigned code) {
  switch (code) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  char text[8];
  std::snprintf(text, sizeof text, code < 0x80 ? "\\x%02x" : "\\u%04x", code);
  out += text;
}

}  // namespace

std::string Visible(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      Escape(out, c);
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, the C1 controls, in UTF-8.
      Escape(out, static_cast<unsigned char>(utf8[++i]));
    } else {
      // Other bytes pass unchanged, so longer UTF-8 sequences stay whole.
      out += static_cast<char>(c);
    }
  }
  return out;
}

void AppendVisibleFileText(std::string& out, std::string_view bytes) {
  for (const char byte : bytes) {
    const auto b = static_cast<std::uint8_t>(byte);
    // Printable ASCII, most of any name, is the same byte in UTF-8.
    if (b >= 0x20 && b < 0x7F) {
      out += byte;
      continue;
    }
    // The character is tested, not the byte: 0x80 is the euro sign in cp1252 and is shown as such.
    const char32_t c = cp1252::CharacterOf(b);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      Escape(out, static_cast<unsigned>(c));
    else
      cp1252::AppendUtf8(out, c);
  }
}
