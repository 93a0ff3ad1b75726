/*
 * Converts between three forms of a key: its bytes in a record, the key value with the segments
 * end to end, and the index value that SQLite compares. KeyValueFromRecord gathers the value,
 * IsNullKey judges it, and EncodeKeyValue has EncodeSegment append each segment to one output.
 * DecodeKeyValue goes the other way, for keys that KeyValueDecodable accepts. All walk the
 * segments in the definition's order with a running offset, so a change to one segment's encoding
 * must be matched in the decoder.
 */
#include "internal/key_encoding.h"

#include <algorithm>

namespace recman {
namespace {

// "a" becomes 61 00 00 and "a" followed by a zero byte 61 00 FF 00 00. The end mark's second byte
// is below EscapedZero, so the shorter string sorts first.
constexpr std::uint8_t Escape = 0x00;
constexpr std::uint8_t EscapedZero = 0xFF;
constexpr std::uint8_t End = 0x00;

class ByteMap {
 public:
  // Keeps a pointer into the caller's table, so the map must not outlive it.
  ByteMap(const SegmentDefinition& segment, const std::optional<CollatingTable>& table)
      : caseInsensitive_(segment.CaseInsensitive()),
        table_(segment.UsesCollatingTable() && table ? &*table : nullptr) {}

  std::uint8_t operator()(std::uint8_t byte) const {
    // The table wins over the case flag: with a table in use, no upper-casing is done.
    if (table_ != nullptr) return (*table_)[byte];
    if (caseInsensitive_ && byte >= 'a' && byte <= 'z')
      return static_cast<std::uint8_t>(byte - 'a' + 'A');
    return byte;
  }

 private:
  bool caseInsensitive_;
  const CollatingTable* table_;
};

std::span<const std::uint8_t> StringCharacters(const SegmentDefinition& segment,
                                               std::span<const std::uint8_t> bytes) {
  if (segment.type == KeyType::LengthPrefixed) {
    // A length byte larger than the field holds counts as the whole field.
    const std::size_t count = std::min<std::size_t>(bytes[0], bytes.size() - 1);
    return bytes.subspan(1, count);
  }
  // Without a zero byte, find gives the end and the whole field counts. Bytes after the first zero
  // are ignored, so leftovers there don't make two keys differ.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes.first(static_cast<std::size_t>(end - bytes.begin()));
}

void EncodeSegment(const SegmentDefinition& segment, const std::optional<CollatingTable>& table,
                   std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  // out already holds the segments before this one; start keeps the sign flip and the inversion
  // below off their bytes.
  const std::size_t start = out.size();
  switch (segment.type) {
    case KeyType::String: {
      const ByteMap map(segment, table);
      for (std::uint8_t byte : bytes)
        out.push_back(map(byte));
      break;
    }
    case KeyType::Integer:
      for (std::size_t i = bytes.size(); i-- > 0;)
        out.push_back(bytes[i]);
      // The top byte is now first. In two bytes, -1 becomes 7F FF and 1 becomes 80 01, so negative
      // numbers sort below positive ones.
      out[start] ^= 0x80;
      break;
    case KeyType::UnsignedBinary:
      for (std::size_t i = bytes.size(); i-- > 0;)
        out.push_back(bytes[i]);
      break;
    case KeyType::LengthPrefixed:
    case KeyType::ZeroTerminated: {
      const ByteMap map(segment, table);
      for (std::uint8_t byte : StringCharacters(segment, bytes)) {
        const std::uint8_t mapped = map(byte);
        out.push_back(mapped);
        // The mapped byte is tested, not the original, since a collating table may turn another
        // character into zero.
        if (mapped == Escape) out.push_back(EscapedZero);
      }
      out.push_back(Escape);
      out.push_back(End);
      break;
    }
  }
  if (segment.Descending()) {
    // The end mark is inverted too: "a" gives 9E FF FF and "ab" 9E 9D FF FF, so the longer string
    // comes first, as descending order needs.
    for (std::size_t i = start; i < out.size(); ++i)
      out[i] = static_cast<std::uint8_t>(~out[i]);
  }
}

bool SegmentDecodable(const SegmentDefinition& segment) {
  switch (segment.type) {
    case KeyType::Integer:
    case KeyType::UnsignedBinary:
      return true;
    case KeyType::String:
      // Folding loses the original: "a" and "A" both give 41.
      return !segment.CaseInsensitive() && !segment.UsesCollatingTable();
    case KeyType::LengthPrefixed:
    case KeyType::ZeroTerminated:
      break;
  }
  return false;
}

}  // namespace

bool KeyValueDecodable(const KeyDefinition& key) {
  return std::all_of(key.segments.begin(), key.segments.end(), SegmentDecodable);
}

bool DecodeKeyValue(const KeyDefinition& key, std::span<const std::uint8_t> encoded,
                    std::vector<std::uint8_t>& value) {
  // Every decodable segment encodes to its own length.
  if (encoded.size() != key.length) return false;
  value.resize(key.length);
  std::size_t at = 0;
  for (const SegmentDefinition& segment : key.segments) {
    const auto in = encoded.subspan(at, segment.length);
    const auto out = value.begin() + static_cast<std::ptrdiff_t>(at);
    // XOR with FF undoes the inversion of a descending segment; XOR with 00 changes nothing.
    const std::uint8_t flip = segment.Descending() ? 0xFF : 0x00;
    if (segment.type == KeyType::String) {
      std::transform(in.begin(), in.end(), out,
                     [flip](std::uint8_t byte) { return static_cast<std::uint8_t>(byte ^ flip); });
    } else {
      std::transform(in.rbegin(), in.rend(), out,
                     [flip](std::uint8_t byte) { return static_cast<std::uint8_t>(byte ^ flip); });
      // After the reversal the sign is in the last byte. A descending two-byte -1 is stored as 80
      // 00, becomes FF 7F above and FF FF here.
      if (segment.type == KeyType::Integer) out[segment.length - 1] ^= 0x80;
    }
    at += segment.length;
  }
  return true;
}

void KeyValueFromRecord(const KeyDefinition& key, std::span<const std::uint8_t> record,
                        std::vector<std::uint8_t>& value) {
  // The zeros laid here stand for whatever a short record lacks. Positions count from 1: a segment
  // at position 5 of length 4 in a 6-byte record copies 2 bytes and leaves 2 zeros.
  value.assign(key.length, 0);
  std::size_t at = 0;
  for (const SegmentDefinition& segment : key.segments) {
    const std::size_t from = segment.position - 1u;
    if (from < record.size()) {
      const std::size_t count = std::min<std::size_t>(segment.length, record.size() - from);
      std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(from), count,
                  value.begin() + static_cast<std::ptrdiff_t>(at));
    }
    at += segment.length;
  }
}

bool IsNullKey(const KeyDefinition& key, std::span<const std::uint8_t> value) {
  if (!key.nullable) return false;
  std::size_t at = 0;
  for (const SegmentDefinition& segment : key.segments) {
    // Each segment is held against its own null value, and a single differing byte anywhere makes
    // the key not null.
    const auto bytes = value.subspan(at, segment.length);
    if (std::any_of(bytes.begin(), bytes.end(),
                    [&segment](std::uint8_t byte) { return byte != segment.nullValue; }))
      return false;
    at += segment.length;
  }
  return true;
}

void EncodeKeyValue(const KeyDefinition& key, const std::optional<CollatingTable>& table,
                    std::span<const std::uint8_t> value, std::vector<std::uint8_t>& out) {
  out.clear();
  // Room for the end marks of string segments; escaped zeros can need more, and the vector then
  // grows.
  out.reserve(key.length + 2 * key.segments.size());
  std::size_t at = 0;
  for (const SegmentDefinition& segment : key.segments) {
    EncodeSegment(segment, table, value.subspan(at, segment.length), out);
    at += segment.length;
  }
}

std::vector<std::uint8_t> EncodeKeyValue(const KeyDefinition& key,
                                         const std::optional<CollatingTable>& table,
                                         std::span<const std::uint8_t> value) {
  std::vector<std::uint8_t> out;
  EncodeKeyValue(key, table, value, out);
  return out;
}

std::optional<std::vector<std::uint8_t>> EncodeKey(const KeyDefinition& key,
                                                   const std::optional<CollatingTable>& table,
                                                   std::span<const std::uint8_t> value) {
  // Tested on the value before encoding, because null values are compared with unmapped,
  // uninverted bytes.
  if (IsNullKey(key, value)) return std::nullopt;
  return EncodeKeyValue(key, table, value);
}

}  // namespace recman
