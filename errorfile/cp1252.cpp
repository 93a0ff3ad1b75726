/*
 * Converts text between UTF-8 and the Windows-1252 code page, one character at a time by way of
 * its code point. ToUtf8 takes any byte, while FromUtf8 gives nothing at all if a single character
 * is malformed or has no byte in the code page. Both directions use the same table for the bytes
 * 0x80 to 0x9F.
 */
#include "errorfile/cp1252.h"

#include <array>

namespace cp1252 {
namespace {

// 0x80 to 0x9F; the rest of the bytes are the code points of their value.
constexpr std::array<char32_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// Decodes the character at i and moves i past it; on failure i stays where it was. The caller has
// to make sure that i is below text.size(). The bytes E2 82 AC give 2, then 0x82, then 0x20AC.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  std::size_t extra = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07u, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // Checked before the loop, which would otherwise read past the end of a character that is cut
  // short.
  if (text.size() - i <= extra) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<std::uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3Fu);
  }
  // The bound in least refuses overlong forms: C0 80 would decode to 0, which is below 0x80.
  // Surrogates and values above 0x10FFFF are not characters either.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Every character of the code page lies in the basic plane.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t CharacterOf(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return HighControls[byte - 0x80u];
  return byte;
}

// The values 0x80 to 0x9F are not passed straight through, because they count only where the table
// lists them: 0x20AC gives byte 0x80, 0x81 gives itself, and 0x80 gives nothing.
std::optional<std::uint8_t> ByteOf(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
    return static_cast<std::uint8_t>(character);
  for (std::size_t i = 0; i < HighControls.size(); ++i) {
    if (HighControls[i] == character) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  // A starting size, not a limit: byte 0x80 alone becomes three bytes.
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes)
    AppendUtf8(out, CharacterOf(static_cast<std::uint8_t>(byte)));
  return out;
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
  std::string out;
  // Enough for the whole result, as each character becomes one byte and took at least one.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // A run of ASCII, most of any text, is the same bytes in both.
    const std::size_t run = i;
    while (i < utf8.size() && static_cast<std::uint8_t>(utf8[i]) < 0x80)
      ++i;
    out.append(utf8.substr(run, i - run));
    // DecodeUtf8 reads the byte at i without checking, so a text that ends in ASCII has to stop
    // here.
    if (i == utf8.size()) break;
    const std::optional<char32_t> c = DecodeUtf8(utf8, i);
    if (!c) return std::nullopt;
    const std::optional<std::uint8_t> byte = ByteOf(*c);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

}  // namespace cp1252
