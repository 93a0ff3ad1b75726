#pragma once

#include <cstdint>

// One segment of a key: where it lies in the record and how the record
// manager compares it. Justification is the record file layer's own and is
// never stored in the file.
struct KeySegment {
  std::uint16_t Position = 0;     // in the record, counted from 1
  std::uint16_t Length = 0;       // in bytes; a counted string's includes its length byte
  std::uint16_t Flags = 0;        // the record manager's key flags (BTR_KEY_...)
  std::uint8_t ExtendedType = 0;  // BTR_TYPE_...: LENGTH_PREFIXED is a counted string
  std::uint8_t NullValue = 0;
  std::uint8_t Justification = 0;  // 0 none, 1 right (blanks in front), 2 left (blanks behind)

  static constexpr std::uint8_t RightJustified = 1;
  static constexpr std::uint8_t LeftJustified = 2;

  friend bool operator==(const KeySegment&, const KeySegment&) = default;
};
