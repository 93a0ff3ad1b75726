// ErrorRecord: the 984-byte record of an error-message file, and the key and
// creation parameters of such a file.
//
//   offset 0    2 bytes    Number, signed 16-bit, little-endian; the key
//   offset 2    81 bytes   Name, counted string: length byte (0..80), then
//                          the characters, then zeros
//   offset 83   901 bytes  Text, at most 900 characters, then zeros; holds
//                          no CR or LF
//
// Characters are bytes (see cp1252.h). Plain C++, so that tools without a
// toolkit can share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "recman/btrcall.h"

inline constexpr std::uint16_t ErrorRecordLength = 984;

struct ErrorRecord {
  static constexpr std::size_t NumberOffset = 0;
  static constexpr std::size_t NameOffset = 2;
  static constexpr std::size_t NameMaxLength = 80;
  static constexpr std::size_t TextOffset = 83;
  static constexpr std::size_t TextFieldSize = 901;
  static constexpr std::size_t TextMaxLength = 900;

  std::int16_t Number = 0;
  std::string Name;  // bytes
  std::string Text;  // bytes

  // A record as the form shows it. Records this system did not write are
  // cut to what the fields can hold: a name length above 80 gives 80
  // characters, a text without a zero byte gives 900.
  static ErrorRecord Read(std::span<const std::uint8_t, ErrorRecordLength> record);

  // Writes every byte of the record: the name cut to 80 characters, the
  // text with each CR left out and each LF stored as a blank, cut to 900,
  // so the last byte of the record is always zero.
  void Write(std::span<std::uint8_t, ErrorRecordLength> record) const;
};

// The file's one key, on Number, and the parameters File New creates the
// file with: AddKey(1, 2, 0x0100, 1, 0, 0), Create(0, 984, 1024, 0, -1).
namespace ErrorFileLayout {
inline constexpr std::uint16_t KeyPosition = 1;
inline constexpr std::uint16_t KeyLength = 2;
inline constexpr std::uint16_t KeyFlags = BTR_KEY_EXTENDED_TYPE;  // unique, not modifiable
inline constexpr std::uint8_t KeyExtendedType = BTR_TYPE_INTEGER;
inline constexpr std::uint8_t KeyNullValue = 0;
inline constexpr std::uint8_t KeyJustification = 0;
inline constexpr std::uint16_t FileFlags = 0;
inline constexpr std::uint16_t PageSize = 1024;
inline constexpr std::uint16_t Preallocation = 0;
// An existing file is never replaced.
inline constexpr std::int8_t CreateKeyNumber = BTR_CREATE_KEEP_EXISTING;
}  // namespace ErrorFileLayout
