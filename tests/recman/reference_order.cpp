/*
 * Orders two stored key values by decoding them and comparing the results directly. The key
 * definition is walked segment by segment, the same slice is cut from both values, and the first
 * slice that differs decides. Numeric segments compare as numbers; the others are reduced to their
 * meaningful characters and compared by weight, then by length. No state is kept between calls.
 */
#include "tests/recman/reference_order.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace recmantest {
namespace {

using recman::KeyType;
using recman::SegmentDefinition;

int Sign(long long value) {
  return (value > 0) - (value < 0);
}

// Reads little-endian two's complement of 1 to 8 bytes; other lengths would shift out of range.
long long SignedValue(std::span<const std::uint8_t> bytes) {
  unsigned long long value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    value |= static_cast<unsigned long long>(bytes[i]) << (8 * i);
  const unsigned bits = static_cast<unsigned>(8 * bytes.size());
  // Extends the sign: FE FF gives 0xFFFE, bit 15 is set, and filling the upper bits makes it -2.
  // Eight bytes need no filling, and a shift by 64 would be undefined.
  if (bits < 64 && (value >> (bits - 1)) != 0) value |= ~0ull << bits;
  return static_cast<long long>(value);
}

// Starts at the last byte, the most significant: 00 01 (256) is above FF 00 (255). Both spans must
// have the same length.
int CompareUnsigned(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// A collating table wins over case folding and must be present when the segment asks for one.
std::uint8_t Weight(const SegmentDefinition& segment,
                    const std::optional<recman::CollatingTable>& table, std::uint8_t c) {
  if (segment.UsesCollatingTable()) return (*table)[c];
  if (segment.CaseInsensitive()) return static_cast<std::uint8_t>(std::toupper(c));
  return c;
}

std::vector<std::uint8_t> Characters(const SegmentDefinition& segment,
                                     std::span<const std::uint8_t> bytes) {
  switch (segment.type) {
    case KeyType::LengthPrefixed: {
      // The length byte is capped at the room behind it: 09 41 42 yields two characters, not nine.
      const std::size_t length = std::min<std::size_t>(bytes[0], bytes.size() - 1);
      return {bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(length)};
    }
    case KeyType::ZeroTerminated: {
      std::vector<std::uint8_t> characters;
      for (std::uint8_t c : bytes) {
        // Bytes after the first zero don't count; without a zero the whole segment does.
        if (c == 0) break;
        characters.push_back(c);
      }
      return characters;
    }
    default:
      return {bytes.begin(), bytes.end()};
  }
}

int CompareSegment(const SegmentDefinition& segment,
                   const std::optional<recman::CollatingTable>& table,
                   std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  int result = 0;
  switch (segment.type) {
    case KeyType::Integer: {
      const long long x = SignedValue(a);
      const long long y = SignedValue(b);
      // Subtracting the values themselves could overflow.
      result = (x > y) - (x < y);
      break;
    }
    case KeyType::UnsignedBinary:
      result = CompareUnsigned(a, b);
      break;
    default: {
      const auto x = Characters(segment, a);
      const auto y = Characters(segment, b);
      const std::size_t common = std::min(x.size(), y.size());
      for (std::size_t i = 0; i < common && result == 0; ++i)
        result = Sign(Weight(segment, table, x[i]) - Weight(segment, table, y[i]));
      // With equal common parts the shorter value comes first; the casts keep the unsigned
      // difference from wrapping.
      if (result == 0)
        result = Sign(static_cast<long long>(x.size()) - static_cast<long long>(y.size()));
    }
  }
  // Descending reverses the length rule too.
  return segment.Descending() ? -result : result;
}

}  // namespace

// Both values must cover the sum of the segment lengths.
int CompareKeyValues(const recman::KeyDefinition& key,
                     const std::optional<recman::CollatingTable>& table,
                     std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  std::size_t at = 0;
  for (const SegmentDefinition& segment : key.segments) {
    const int result = CompareSegment(segment, table, a.subspan(at, segment.length),
                                      b.subspan(at, segment.length));
    if (result != 0) return result;
    at += segment.length;
  }
  return 0;
}

}  // namespace recmantest
