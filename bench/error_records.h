// The records every benchmark file holds: the editor's 984-byte layout
// (testsupport::RecordOf) with a name and a text of ordinary length, the
// same bytes whoever writes them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "errorfile/error_record.h"

namespace bench {

using RecordBytes = std::array<std::uint8_t, ErrorRecordLength>;

std::string NameOf(std::int16_t number);
std::string TextOf(std::int16_t number);
RecordBytes RecordOf(std::int16_t number);

// A 16-bit number as BTRCALL's key buffer: read, and written back with the
// key of the record found.
std::span<std::uint8_t> KeyBytes(std::int16_t& number);

// The index value the engine stores for a 16-bit integer key: big-endian
// with the sign bit flipped, so that memcmp order is number order.
std::array<std::uint8_t, 2> EncodedKey(std::int16_t number);

}  // namespace bench
