// A file's definition: the create buffer, checked and parsed. The same bytes
// are kept in the file and come back from Stat.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "recman/btrcall.h"

namespace recman {

enum class KeyType : std::uint8_t {
  String = BTR_TYPE_STRING,
  Integer = BTR_TYPE_INTEGER,
  LengthPrefixed = BTR_TYPE_LENGTH_PREFIXED,
  ZeroTerminated = BTR_TYPE_ZERO_TERMINATED,
  UnsignedBinary = BTR_TYPE_UNSIGNED_BINARY,
};

struct SegmentDefinition {
  std::uint16_t position = 1;  // counted from 1
  std::uint16_t length = 0;
  std::uint16_t flags = 0;
  KeyType type = KeyType::String;
  std::uint8_t nullValue = 0;

  bool Descending() const { return (flags & BTR_KEY_DESCENDING) != 0; }
  bool CaseInsensitive() const { return (flags & BTR_KEY_CASE_INSENSITIVE) != 0; }
  bool UsesCollatingTable() const { return (flags & BTR_KEY_ALTERNATE_COLLATING) != 0; }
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
  std::uint16_t recordLength = 0;  // the fixed part for variable-length records
  std::uint16_t pageSize = 0;
  std::uint16_t fileFlags = 0;
  std::uint16_t preallocation = 0;
  std::vector<KeyDefinition> keys;
  std::optional<CollatingTable> collatingTable;
  // File spec, the key specs of every segment used and the collating sequence
  // when there is one, as the creator gave them (record count zero).
  std::vector<std::uint8_t> stored;

  bool VariableLength() const { return (fileFlags & BTR_FILE_VARIABLE_LENGTH) != 0; }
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
