/*
 * Converts error numbers between text and 16-bit integers: NumberFromText narrows what
 * ParseNumberText accepts, and NumberToText prints the signed decimal form.
 */
#include "errorfile/number_text.h"

#include <limits>

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ParseNumberText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  // A trailing blank is not part of the number: the text does not convert.
  const std::size_t end = text.size();

  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < end && text[i] == '$';
  if (hex) ++i;
  if (i == end) return std::nullopt;

  // The decimal limit is one above the largest int32, so that -2147483648 gets through; without a
  // minus the same digits are refused after the loop.
  const std::int64_t limit =
      hex ? std::int64_t{0xFFFFFFFF} : std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; i < end; ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + digit;
    // Tested after each digit, so the value stays far below the int64 range however long the text
    // is.
    if (value > limit) return std::nullopt;
  }
  if (hex) {
    // 32 bits read as two's complement, then the sign.
    auto bits = static_cast<std::uint32_t>(value);
    // Unsigned negation wraps: -$1 becomes 0xFFFFFFFF, which is returned as -1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  if (negative) return static_cast<std::int32_t>(-value);
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<std::int16_t> NumberFromText(std::string_view text) {
  const std::optional<std::int32_t> value = ParseNumberText(text);
  if (!value) return std::nullopt;
  // 40000 keeps its low 16 bits, 0x9C40, and gives -25536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value)));
}

std::string NumberToText(std::int16_t number) {
  return std::to_string(number);
}
