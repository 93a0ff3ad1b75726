// Where the fields lie in the file specification the record manager takes
// at create and gives back as statistics: one 16-byte block for the file,
// then one for each key segment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace specification_layout {

constexpr std::size_t BlockSize = 16;

// The file's block.
constexpr std::size_t RecordLengthAt = 0;
constexpr std::size_t PageSizeAt = 2;
constexpr std::size_t KeyCountAt = 4;
constexpr std::size_t FileFlagsAt = 10;
constexpr std::size_t PreallocationAt = 14;
constexpr std::uint16_t VariableLengthFlag = 0x01;

// A segment's block.
constexpr std::size_t SegmentPositionAt = 0;
constexpr std::size_t SegmentLengthAt = 2;
constexpr std::size_t SegmentFlagsAt = 4;
constexpr std::size_t SegmentTypeAt = 10;
constexpr std::size_t SegmentNullAt = 11;

}  // namespace specification_layout
