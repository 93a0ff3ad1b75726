// CountedString<Max>: one length byte followed by at most Max characters,
// the string form every record-manager name and text takes in this system.
// Characters are bytes; no encoding is assumed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

template <std::size_t Max>
class CountedString {
  static_assert(Max >= 1 && Max <= 255, "a length byte counts at most 255 characters");

 public:
  static constexpr std::size_t MaxLength = Max;

  constexpr CountedString() = default;

  // Takes the first Max characters of text; the rest is dropped.
  template <typename Text>
  requires std::is_convertible_v<const Text&, std::string_view> CountedString(
      const Text& text) {  // NOLINT: implicit by design
    Assign(std::string_view(text));
  }

  template <std::size_t Other>
  CountedString(const CountedString<Other>& other) {  // NOLINT: implicit by design
    Assign(other.View());
  }

  void Assign(std::string_view text) {
    const std::size_t length = std::min(text.size(), Max);
    std::memcpy(bytes_.data() + 1, text.data(), length);
    bytes_[0] = static_cast<std::uint8_t>(length);
  }

  std::uint8_t Length() const { return bytes_[0]; }
  bool Empty() const { return bytes_[0] == 0; }

  // Sets the length byte; a value above Max is clamped so that the string
  // never claims more characters than it can hold.
  void SetLength(std::size_t length) {
    bytes_[0] = static_cast<std::uint8_t>(std::min(length, Max));
  }

  std::string_view View() const {
    return {reinterpret_cast<const char*>(bytes_.data() + 1), bytes_[0]};
  }

  // Character i, counted from 1 as the length byte is character 0.
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

  // The whole storage, length byte first: Max + 1 bytes.
  std::uint8_t* Bytes() { return bytes_.data(); }
  const std::uint8_t* Bytes() const { return bytes_.data(); }
  static constexpr std::size_t StorageSize() { return Max + 1; }

  friend bool operator==(const CountedString& a, const CountedString& b) {
    return a.View() == b.View();
  }

 private:
  std::array<std::uint8_t, Max + 1> bytes_{};
};

// A file path as the record file layer and the status handling keep it: as
// long as the record manager's name buffer, whose 255 bytes end in a zero,
// can take, and a byte more for a name the layer refuses as too long.
using FileNameString = CountedString<255>;
// A text built by the status handling.
using TextString = CountedString<255>;
