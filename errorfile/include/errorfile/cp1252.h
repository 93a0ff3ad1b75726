// The characters an error-message file holds: one byte each, read as the
// Windows-1252 character of that value. The five values that code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as the C1 control
// characters of the same number, so that every byte reads back to itself
// and a record loaded and saved again stays byte for byte the same.
//
// Plain C++ on bytes and UTF-8, so that tools without a toolkit can share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp1252 {

// The character that the byte stands for.
char32_t CharacterOf(std::uint8_t byte);

// The byte that stores the character; none when the file cannot hold it.
std::optional<std::uint8_t> ByteOf(char32_t character);

inline bool CanHold(char32_t character) {
  return ByteOf(character).has_value();
}

// Appends the character as UTF-8.
void AppendUtf8(std::string& out, char32_t character);

// The bytes as UTF-8 text; never fails.
std::string ToUtf8(std::string_view bytes);

// Decodes the UTF-8 sequence at text[i], advancing i past it; none when it
// is malformed (overlong forms and surrogates included). i < text.size().
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i);

// The UTF-8 text as bytes; none when the text is not valid UTF-8 or holds a
// character that the file cannot hold.
std::optional<std::string> FromUtf8(std::string_view utf8);

}  // namespace cp1252
