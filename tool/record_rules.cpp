/*
 * Checks the fields of an input row and converts them to what a record stores, or words the reason
 * why not. CheckRow takes number, name and text in turn and stops at the first that fails, so
 * problem describes one fault and is left untouched on success. MessageOf goes the other way, from
 * a stored record to UTF-8.
 */
#include "tool/record_rules.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "errorfile/cp1252.h"
#include "errorfile/error_record.h"
#include "tool/visible_text.h"

namespace {

std::optional<std::string> FileBytes(std::string_view utf8, const char* field,
                                     std::string& problem) {
  // Converted before any length is checked, so the limits count bytes as stored, not UTF-8 bytes:
  // an é counts as one.
  std::optional<std::string> bytes = cp1252::FromUtf8(utf8);
  if (!bytes) {
    problem = std::string(field) +
              " holds a character that an error-message file cannot hold (or is not UTF-8)";
  }
  return bytes;
}

}  // namespace

std::optional<std::int16_t> CheckNumber(std::string_view text, std::string& problem) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  // from_chars takes no plus sign, so the sign is cut off here and applied later. A second sign,
  // as in "+-5", fails the digit check.
  if (!digits.empty() && (digits.front() == '+' || negative)) digits.remove_prefix(1);
  long long value = 0;
  // from_chars stops at the first character that is not a digit and would read "12a" as 12, so the
  // whole text is checked first.
  const bool onlyDigits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Negated before the range check: "-32768" is read as 32768, which fits only once it is
  // negative.
  if (negative) value = -value;
  if (!onlyDigits || parsed.ec != std::errc() || value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    problem = "number '" + std::string(text) + "' is not a signed 16-bit integer (-32768 to 32767)";
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

std::optional<std::string> CheckName(std::string_view utf8, std::string& problem) {
  std::optional<std::string> bytes = FileBytes(utf8, "name", problem);
  if (!bytes) return std::nullopt;
  if (bytes->find_first_of("\r\n") != std::string::npos) {
    problem = "name holds a line break";
    return std::nullopt;
  }
  // A name is one line of plain characters: lists and headers are made of
  // them, and a terminal would obey an escape sequence.
  if (const auto control =
          std::find_if(bytes->begin(), bytes->end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
      control != bytes->end()) {
    problem = "name holds the control character " + Visible(std::string(1, *control));
    return std::nullopt;
  }
  if (bytes->size() > ErrorRecord::NameMaxLength) {
    problem = "name is " + std::to_string(bytes->size()) + " characters long, at most " +
              std::to_string(ErrorRecord::NameMaxLength) + " fit";
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> CheckText(std::string_view utf8, std::string& problem) {
  std::optional<std::string> bytes = FileBytes(utf8, "text", problem);
  if (!bytes) return std::nullopt;
  // As the editor stores them: CR left out, LF a blank.
  std::string stored = std::move(*bytes);
  // Done before the length check, so what is left out does not count: "a\r\nb" comes in as 4
  // characters and is stored as "a b", which is 3.
  stored.erase(std::remove(stored.begin(), stored.end(), '\r'), stored.end());
  std::replace(stored.begin(), stored.end(), '\n', ' ');
  // Other control characters are let through here, unlike in a name.
  if (stored.find('\0') != std::string::npos) {
    problem = "text holds a zero character, which would end it early";
    return std::nullopt;
  }
  if (stored.size() > ErrorRecord::TextMaxLength) {
    problem = "text is " + std::to_string(stored.size()) + " characters long, at most " +
              std::to_string(ErrorRecord::TextMaxLength) + " fit";
    return std::nullopt;
  }
  return stored;
}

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

Message MessageOf(const ErrorRecord& record) {
  return {record.Number, cp1252::ToUtf8(record.Name), cp1252::ToUtf8(record.Text)};
}
