// A file's definition: the create buffer, checked and parsed. The same bytes
// are kept in the file and come back from Stat.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace recman {

namespace keyflag {
inline constexpr std::uint16_t Duplicates = 0x0001;
inline constexpr std::uint16_t Modifiable = 0x0002;
inline constexpr std::uint16_t Binary = 0x0004;
inline constexpr std::uint16_t NullKey = 0x0008;
inline constexpr std::uint16_t Segmented = 0x0010;
inline constexpr std::uint16_t AlternateCollating = 0x0020;
inline constexpr std::uint16_t Descending = 0x0040;
inline constexpr std::uint16_t ExtendedType = 0x0100;
inline constexpr std::uint16_t CaseInsensitive = 0x0400;
inline constexpr std::uint16_t Supported = Duplicates | Modifiable | Binary | NullKey | Segmented |
                                           AlternateCollating | Descending | ExtendedType |
                                           CaseInsensitive;
}  // namespace keyflag

enum class KeyType : std::uint8_t {
  String = 0,
  Integer = 1,
  LengthPrefixed = 10,
  ZeroTerminated = 11,
  UnsignedBinary = 14,
};

struct SegmentDefinition {
  std::uint16_t position = 1;  // counted from 1
  std::uint16_t length = 0;
  std::uint16_t flags = 0;
  KeyType type = KeyType::String;
  std::uint8_t nullValue = 0;

  bool Descending() const { return (flags & keyflag::Descending) != 0; }
  bool CaseInsensitive() const { return (flags & keyflag::CaseInsensitive) != 0; }
  bool UsesCollatingTable() const { return (flags & keyflag::AlternateCollating) != 0; }
};

struct KeyDefinition {
  std::vector<SegmentDefinition> segments;
  bool duplicates = false;
  bool modifiable = false;
  bool nullable = false;
  std::uint16_t length = 0;  // all segments together
};

using CollatingTable = std::array<std::uint8_t, 256>;

struct FileDefinition {
  static constexpr std::size_t FileSpecSize = 16;
  static constexpr std::size_t KeySpecSize = 16;
  static constexpr std::size_t CollatingSequenceSize = 265;
  static constexpr std::size_t RecordCountOffset = 6;
  static constexpr std::size_t MaxSegments = 24;
  static constexpr std::size_t MaxKeyLength = 255;
  static constexpr std::uint16_t VariableLengthFlag = 0x0001;
  static constexpr std::size_t MaxVariableRecordLength = 16384;

  std::uint16_t recordLength = 0;  // the fixed part for variable-length records
  std::uint16_t pageSize = 0;
  std::uint16_t fileFlags = 0;
  std::uint16_t preallocation = 0;
  std::vector<KeyDefinition> keys;
  std::optional<CollatingTable> collatingTable;
  // File spec, the key specs of every segment used and the collating sequence
  // when there is one, as the creator gave them (record count zero).
  std::vector<std::uint8_t> stored;

  bool VariableLength() const { return (fileFlags & VariableLengthFlag) != 0; }
};

struct ParsedDefinition {
  std::int16_t status = 0;
  FileDefinition definition;
};

// Checks a create buffer before anything is written. Status 0 or the first
// fault found: 22 (buffer shorter than what it announces), 24, 26, 27, 28,
// 29, 45, 48, 49.
ParsedDefinition ParseDefinition(std::span<const std::uint8_t> buffer);

}  // namespace recman
