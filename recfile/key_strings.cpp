/*
 * Trims and pads counted strings in place: byte 0 holds the length, characters start at byte 1,
 * and the length is set only after the characters are moved.
 */
#include "recfile/key_strings.h"

#include <cstring>

namespace {

constexpr std::uint8_t Blank = 32;

// Codes 128 to 255 are characters, not blanks: the comparison is unsigned.
bool IsBlankOrControl(std::uint8_t c) {
  return c <= Blank;
}

}  // namespace

void Trim(KeyString& s) {
  std::size_t length = s.Length();
  // The trailing end goes first, so an all-blank string is already empty when the leading scan
  // starts.
  while (length > 0 && IsBlankOrControl(s[length]))
    --length;
  std::size_t leading = 0;
  while (leading < length && IsBlankOrControl(s[leading + 1]))
    ++leading;
  if (leading > 0) std::memmove(s.Bytes() + 1, s.Bytes() + 1 + leading, length - leading);
  s.SetLength(length - leading);
}

void PadRight(KeyString& s, std::uint8_t width) {
  const std::uint8_t length = s.Length();
  if (length >= width) return;
  std::memset(s.Bytes() + 1 + length, Blank, width - length);
  s.SetLength(width);
}

void PadLeft(KeyString& s, std::uint8_t width) {
  const std::uint8_t length = s.Length();
  if (length >= width) return;
  const std::size_t shift = width - length;
  // Must precede the fill, which overwrites the old start: AB at width 5 moves to 4 and 5.
  std::memmove(s.Bytes() + 1 + shift, s.Bytes() + 1, length);
  std::memset(s.Bytes() + 1, Blank, shift);
  s.SetLength(width);
}
