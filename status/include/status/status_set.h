// StatusSet: a set of status codes 0 to 127, 16 bytes, code n being bit
// (n mod 8) of byte (n div 8).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

// One code or an inclusive range of codes, for building a StatusSet.
struct StatusRange {
  constexpr StatusRange(std::uint8_t code) : First(code), Last(code) {}  // NOLINT: implicit
  constexpr StatusRange(std::uint8_t first, std::uint8_t last) : First(first), Last(last) {}
  std::uint8_t First;
  std::uint8_t Last;
};

class StatusSet {
 public:
  static constexpr int Capacity = 128;

  constexpr StatusSet() = default;
  // Codes of 128 and above are not members of any set and are left out.
  constexpr StatusSet(std::initializer_list<StatusRange> ranges) {
    for (const StatusRange& range : ranges) {
      for (int code = range.First; code <= range.Last && code < Capacity; ++code) {
        bytes_[static_cast<std::size_t>(code / 8)] |= static_cast<std::uint8_t>(1u << (code % 8));
      }
    }
  }

  constexpr bool Contains(std::uint8_t code) const {
    return code < Capacity && (bytes_[code / 8u] & (1u << (code % 8u))) != 0;
  }

  constexpr StatusSet Union(const StatusSet& other) const {
    StatusSet result = *this;
    for (std::size_t i = 0; i < result.bytes_.size(); ++i)
      result.bytes_[i] |= other.bytes_[i];
    return result;
  }

  constexpr const std::array<std::uint8_t, 16>& Bytes() const { return bytes_; }

  friend constexpr bool operator==(const StatusSet&, const StatusSet&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};
