// Keys as the index stores them: byte strings whose memcmp order is the key
// order, so that a plain SQLite index on a BLOB column sorts them right.
//
// Per segment: strings are mapped byte by byte (identity, ASCII upper case, or
// the collating table); integers become big-endian with the sign bit flipped;
// unsigned binary becomes big-endian. Those encodings have the segment's own
// length. Length-prefixed and zero-terminated strings carry only their
// characters, escaped (0x00 -> 00 FF) and ended by 00 00, so a shorter string
// sorts first and no segment can bleed into the next. A descending segment
// has every byte of its encoding inverted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "internal/file_definition.h"

namespace recman {

// The key's value as callers see it in the key buffer: the segments' bytes
// laid end to end. Bytes past the end of a short record read as zero.
void KeyValueFromRecord(const KeyDefinition& key, std::span<const std::uint8_t> record,
                        std::vector<std::uint8_t>& value);

// True when every segment holds nothing but its null value, for a key with the
// null key flag: such a record is left out of that key's index.
bool IsNullKey(const KeyDefinition& key, std::span<const std::uint8_t> value);

// value must hold key.length bytes. Searches compare against any value, null
// or not.
std::vector<std::uint8_t> EncodeKeyValue(const KeyDefinition& key,
                                         const std::optional<CollatingTable>& table,
                                         std::span<const std::uint8_t> value);
// The same into out, whose room is kept from one call to the next.
void EncodeKeyValue(const KeyDefinition& key, const std::optional<CollatingTable>& table,
                    std::span<const std::uint8_t> value, std::vector<std::uint8_t>& out);

// Whether the key's value can be had back from its index value: every
// segment an integer, unsigned binary or a string that is not mapped
// (case-insensitive or collated strings, and the characters of length-
// prefixed and zero-terminated ones, lose what follows or what was folded).
bool KeyValueDecodable(const KeyDefinition& key);

// The key value that encoded was made from, for a decodable key; false when
// encoded has not the key's length.
bool DecodeKeyValue(const KeyDefinition& key, std::span<const std::uint8_t> encoded,
                    std::vector<std::uint8_t>& value);

// The index value of a record's key: none for a null key.
std::optional<std::vector<std::uint8_t>> EncodeKey(const KeyDefinition& key,
                                                   const std::optional<CollatingTable>& table,
                                                   std::span<const std::uint8_t> value);

}  // namespace recman
