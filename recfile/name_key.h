// A file name as the record manager takes it in the key buffer of open and
// create: its characters followed by one zero byte.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "status/counted_string.h"

struct NameKey {
  explicit NameKey(const FileNameString& name)
      : Length(static_cast<std::uint8_t>(name.Length() + 1)) {
    std::copy_n(name.Bytes() + 1, name.Length(), Bytes.begin());
  }

  std::array<std::uint8_t, FileNameString::MaxLength + 1> Bytes{};
  std::uint8_t Length;
};
