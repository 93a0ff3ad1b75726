// A file name as the record manager takes it in the key buffer of open and
// create: its characters followed by one zero byte. Made only of a name that
// fits (RecordFile refuses a longer one first); a longer one is cut here
// rather than overrun the buffer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "recman/btrcall.h"
#include "status/counted_string.h"

struct NameKey {
  explicit NameKey(const FileNameString& name)
      : Length(static_cast<std::uint8_t>(std::min<std::size_t>(name.Length(), BTR_MAX_PATH_LENGTH) +
                                         1)) {
    std::copy_n(name.Bytes() + 1, Length - 1u, Bytes.begin());
  }

  std::array<std::uint8_t, BTR_MAX_PATH_LENGTH + 1> Bytes{};
  std::uint8_t Length;
};
