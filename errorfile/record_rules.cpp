/*
 * Decides what a record may hold, both for UTF-8 input and for records already in the file's
 * cp1252 bytes. CheckRow runs the checks of number, name and text in turn; each returns the value
 * ready to store, or none with problem saying why. Name and text go through FileBytes first, so
 * the later tests and length limits work on one byte per character. RecordProblems instead lists
 * what is wrong with a record in file form, and MessageOf turns such a record into UTF-8.
 */
#include "errorfile/record_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "errorfile/cp1252.h"
#include "errorfile/visible_text.h"

namespace RecordRules {
namespace {

// The lead byte carries the top bits and each further byte six more: U+20AC becomes E2 82 AC.
// Surrogate halves are not turned away here, so CharacterName tests for them first.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The text's bytes in the file, or none with problem naming the first
// character that is not UTF-8 or that the file cannot hold.
std::optional<std::string> FileBytes(std::string_view utf8, const char* field,
                                     std::string& problem) {
  // The whole text is converted at once; the loop below runs only after a refusal, to find the
  // character to blame.
  if (std::optional<std::string> bytes = cp1252::FromUtf8(utf8)) return bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    // DecodeUtf8 moves i past the character, so its start is kept for the message.
    const std::size_t at = i;
    const std::optional<char32_t> c = cp1252::DecodeUtf8(utf8, i);
    if (!c) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(utf8[at]));
      problem = std::string(field) + " is not UTF-8 (byte " + byte + " at offset " +
                std::to_string(at) + ")";
      return std::nullopt;
    }
    if (!cp1252::CanHold(*c)) {
      problem = std::string(field) + " holds " + CharacterName(*c) +
                ", a character that an error-message file cannot hold";
      return std::nullopt;
    }
  }
  problem = std::string(field) + " cannot be stored";
  return std::nullopt;
}

// Visible takes UTF-8, so the file byte is made a character first; byte 0x01 is shown as \x01.
std::string ControlProblem(const char* field, std::uint8_t byte) {
  return std::string(field) + " holds the control character " +
         Visible(Utf8Of(cp1252::CharacterOf(byte)));
}

std::optional<std::uint8_t> FirstControl(std::string_view bytes) {
  const auto control = std::find_if(bytes.begin(), bytes.end(), [](char c) {
    return IsControlCharacter(cp1252::CharacterOf(static_cast<std::uint8_t>(c)));
  });
  if (control == bytes.end()) return std::nullopt;
  return static_cast<std::uint8_t>(*control);
}

std::string TooLong(const char* field, std::size_t length, std::size_t most) {
  return std::string(field) + " is " + std::to_string(length) + " characters long, at most " +
         std::to_string(most) + " fit";
}

}  // namespace

bool NameMayHold(char32_t character) {
  return !IsControlCharacter(character) && cp1252::CanHold(character);
}

// Unlike a name, a text may be given CR and LF, since CheckText drops the one and makes the other
// a blank.
bool TextMayHold(char32_t character) {
  return character != 0 && cp1252::CanHold(character);
}

// U+20AC gives the sign itself followed by " (U+20AC)", while U+0007 gives the code alone.
std::string CharacterName(char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  // A control character or a lone surrogate half has no glyph to show.
  const bool printable = !IsControlCharacter(character) &&
                         !(character >= 0xD800 && character <= 0xDFFF) && character <= 0x10FFFF;
  if (!printable) return code;
  return Utf8Of(character) + " (" + code + ")";
}

std::optional<std::int16_t> CheckNumber(std::string_view text, std::string& problem) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  // from_chars accepts no plus sign, so either sign is taken off here and a minus applied
  // afterwards.
  if (!digits.empty() && (digits.front() == '+' || negative)) digits.remove_prefix(1);
  long long value = 0;
  // from_chars stops quietly at the first character that is no digit, and would take a second
  // minus. This test refuses "12x" and "+-7" alike.
  const bool onlyDigits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (negative) value = -value;
  // The range is tested after the sign is applied: "-32768" passes though "32768" does not. Digits
  // too many for a long long are caught by parsed.ec.
  if (!onlyDigits || parsed.ec != std::errc() || value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    problem = "number '" + Visible(text) + "' is not a signed 16-bit integer (-32768 to 32767)";
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

std::optional<std::string> CheckName(std::string_view utf8, std::string& problem) {
  std::optional<std::string> bytes = FileBytes(utf8, "name", problem);
  if (!bytes) return std::nullopt;
  // Tested before the other control characters, so that a line break gets a message of its own.
  if (bytes->find_first_of("\r\n") != std::string::npos) {
    problem = "name holds a line break";
    return std::nullopt;
  }
  if (const std::optional<std::uint8_t> control = FirstControl(*bytes)) {
    problem = ControlProblem("name", *control);
    return std::nullopt;
  }
  if (bytes->size() > ErrorRecord::NameMaxLength) {
    problem = TooLong("name", bytes->size(), ErrorRecord::NameMaxLength);
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> CheckText(std::string_view utf8, std::string& problem) {
  std::optional<std::string> bytes = FileBytes(utf8, "text", problem);
  if (!bytes) return std::nullopt;
  // As the editor stores them: CR left out, LF a blank.
  std::string stored = std::move(*bytes);
  // The length is measured on what will be stored: "a\r\nb" comes in as four characters and counts
  // as three, "a b".
  stored.erase(std::remove(stored.begin(), stored.end(), '\r'), stored.end());
  std::replace(stored.begin(), stored.end(), '\n', ' ');
  if (stored.find('\0') != std::string::npos) {
    problem = "text holds a zero character, which would end it early";
    return std::nullopt;
  }
  if (stored.size() > ErrorRecord::TextMaxLength) {
    problem = TooLong("text", stored.size(), ErrorRecord::TextMaxLength);
    return std::nullopt;
  }
  return stored;
}

// Stops at the first field that fails, so problem speaks of one field only.
std::optional<ErrorRecord> CheckRow(const InputRow& row, std::string& problem) {
  ErrorRecord values;
  const std::optional<std::int16_t> number = CheckNumber(row.Number, problem);
  if (!number) return std::nullopt;
  values.Number = *number;
  std::optional<std::string> name = CheckName(row.Name, problem);
  if (!name) return std::nullopt;
  values.Name = std::move(*name);
  std::optional<std::string> text = CheckText(row.Text, problem);
  if (!text) return std::nullopt;
  values.Text = std::move(*text);
  return values;
}

// Collects problems rather than stopping at the first, though a name adds one at most: a line
// break hides any other control character in it.
std::vector<std::string> RecordProblems(const ErrorRecord& record) {
  std::vector<std::string> problems;
  if (record.Name.find_first_of("\r\n") != std::string::npos) {
    problems.push_back("the name holds a line break");
  } else if (const std::optional<std::uint8_t> control = FirstControl(record.Name)) {
    problems.push_back("the " + ControlProblem("name", *control));
  }
  if (record.Text.find_first_of("\r\n") != std::string::npos)
    problems.push_back("the text holds a line break");
  return problems;
}

}  // namespace RecordRules

Message MessageOf(const ErrorRecord& record) {
  return {record.Number, cp1252::ToUtf8(record.Name), cp1252::ToUtf8(record.Text)};
}
