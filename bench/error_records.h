// The records every benchmark file holds: the editor's 984-byte layout with
// a name and a text of ordinary length, the same bytes whoever writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "errorfile/error_record.h"
#include "recman/btrcall.h"

namespace bench {

using RecordBytes = std::array<std::uint8_t, ErrorRecordLength>;

std::string NameOf(std::int16_t number);
std::string TextOf(std::int16_t number);
RecordBytes RecordOf(std::int16_t number);

// The index value the engine stores for a 16-bit integer key: big-endian
// with the sign bit flipped, so that memcmp order is number order.
std::array<std::uint8_t, 2> EncodedKey(std::int16_t number);

// The editor's create buffer: one unique 16-bit integer key at position 1.
std::array<std::uint8_t, 2 * BTR_SPEC_SIZE> ErrorFileCreateBuffer();

}  // namespace bench
