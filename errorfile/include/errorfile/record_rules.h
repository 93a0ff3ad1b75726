// The rules a record of an error-message file keeps, whoever writes it: the
// editor's fields and pastes, errfile's set and import, and every format;
// check names each stored record that breaks one.
//
//   number  a signed 16-bit integer
//   name    at most 80 characters of the file's code page (cp1252.h), on one
//           line, with no control character (C0, DEL or C1): lists, headers
//           and terminals are made of names, and a terminal would obey an
//           escape sequence
//   text    at most 900 characters of the code page, any but U+0000, which
//           would end it early; each line break is stored as a blank
//
// Plain C++, so that tools without a toolkit share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errorfile/error_record.h"
#include "errorfile/message.h"

namespace RecordRules {

// C0, DEL and C1.
constexpr bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Whether a name or a text may hold the character; a line break is the
// caller's to turn into a blank (a text) or to refuse (a name).
bool NameMayHold(char32_t character);
bool TextMayHold(char32_t character);

// The character as a message names it: "α (U+03B1)", or "U+0009" for one
// without a glyph.
std::string CharacterName(char32_t character);

// Each answers the file's bytes, or none with problem set to a message that
// names the value or the character.
std::optional<std::int16_t> CheckNumber(std::string_view text, std::string& problem);
std::optional<std::string> CheckName(std::string_view utf8, std::string& problem);
std::optional<std::string> CheckText(std::string_view utf8, std::string& problem);

// The row's record in the file's bytes.
std::optional<ErrorRecord> CheckRow(const InputRow& row, std::string& problem);

// What in a stored record breaks the rules, one line each; empty when
// nothing does. Reads only what ErrorRecord::Read gives.
std::vector<std::string> RecordProblems(const ErrorRecord& record);

}  // namespace RecordRules

// A record of the file as the formats write it out, in UTF-8.
Message MessageOf(const ErrorRecord& record);
