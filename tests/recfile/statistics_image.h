// Statistics buffers as the record manager returns them, for scripting the
// answer to a statistics call.
#pragma once

#include <cstdint>
#include <vector>

namespace recfiletest {

struct SegmentImage {
  std::uint16_t Position;
  std::uint16_t Length;
  std::uint16_t Flags;
  std::uint8_t ExtendedType;
  std::uint8_t NullValue;
};

// 665 bytes: file specification, then one key specification per segment.
inline std::vector<std::uint8_t> StatisticsImage(std::uint16_t recordLength, std::uint16_t keys,
                                                 std::uint16_t fileFlags,
                                                 const std::vector<SegmentImage>& segments) {
  std::vector<std::uint8_t> image(665, 0);
  const auto put = [&image](std::size_t at, std::uint16_t value) {
    image[at] = static_cast<std::uint8_t>(value & 0xFFu);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  put(0, recordLength);
  put(2, 1024);
  put(4, keys);
  put(10, fileFlags);
  for (std::size_t n = 1; n <= segments.size() && 16 * n + 16 <= image.size(); ++n) {
    const SegmentImage& segment = segments[n - 1];
    put(16 * n, segment.Position);
    put(16 * n + 2, segment.Length);
    put(16 * n + 4, segment.Flags);
    image[16 * n + 10] = segment.ExtendedType;
    image[16 * n + 11] = segment.NullValue;
  }
  return image;
}

}  // namespace recfiletest
