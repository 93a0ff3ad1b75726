// ErrorRecord: the 984-byte record of an error-message file.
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

inline constexpr std::uint16_t ErrorRecordLength = 984;

struct ErrorRecord;

// A record's fields where they stand in its bytes, nothing copied: what a
// pass over a whole file hands each visit. Valid while those bytes are.
struct ErrorRecordView {
  std::int16_t Number = 0;
  std::string_view Name;  // bytes
  std::string_view Text;  // bytes

  // The fields as ErrorRecord::Read cuts them.
  static ErrorRecordView Of(std::span<const std::uint8_t, ErrorRecordLength> record);
  ErrorRecord Copy() const;
};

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
  // text with each CR left out and each LF stored as a blank, cut to 900
  // and at a zero, so the last byte of the record is always zero and none
  // follows the text's end.
  void Write(std::span<std::uint8_t, ErrorRecordLength> record) const;
};
