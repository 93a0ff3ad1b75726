#include <algorithm>
#include <array>

#include "recfile/record_file.h"

namespace {

constexpr std::size_t MaxKeyValues = 6;

// A counted string from its length byte on, as far as the value reaches.
KeyString CopyCountedString(KeyValue value) {
  KeyString working;
  const std::size_t length = std::min<std::size_t>(value[0], value.size() - 1u);
  std::copy_n(value.begin() + 1, length, working.Bytes() + 1);
  working.SetLength(length);
  return working;
}

}  // namespace

void RecordFile::JustifyInto(KeyString& working, const KeySegment& segment) const {
  // Length counts the length byte; callers skip segments of length 0.
  const auto room =
      static_cast<std::uint8_t>(std::min<std::size_t>(segment.Length - 1u, KeyString::MaxLength));
  if (segment.Justification == KeySegment::RightJustified) {
    Trim(working);
    PadLeft(working, room);
  } else if (segment.Justification == KeySegment::LeftJustified) {
    Trim(working);
    PadRight(working, room);
  }
  // A longer value is cut so that the field agrees with its length byte.
  if (working.Length() > room) working.SetLength(room);
}

void RecordFile::BuildKey(std::initializer_list<KeyValue> given) {
  std::array<KeyValue, MaxKeyValues> values{};
  std::copy_n(given.begin(), std::min(given.size(), MaxKeyValues), values.begin());
  std::uint8_t* key = keyBuffer_.get();
  const std::size_t room = KeyRoom();
  std::fill_n(key, room, std::uint8_t{0});
  if (keyNumber_ < 0 || keyNumber_ >= MaxKeySegments) return;
  std::size_t offset = 0;
  std::size_t n = 0;
  // A key number without a segment starts at 0 and builds nothing.
  for (std::size_t s = firstSegment_[static_cast<std::size_t>(keyNumber_)];
       s >= 1 && s <= segmentCount_; ++s, ++n) {
    const KeySegment& segment = segments_[s - 1];
    const KeyValue value = n < MaxKeyValues ? values[n] : KeyValue{};
    if (!value.empty() && offset < room) {
      const std::size_t fit = std::min<std::size_t>(segment.Length, room - offset);
      if (segment.ExtendedType != BTR_TYPE_LENGTH_PREFIXED) {
        std::copy_n(value.begin(), std::min(fit, value.size()), key + offset);
      } else if (segment.Length > 0) {
        KeyString working = CopyCountedString(value);
        JustifyInto(working, segment);
        std::copy_n(working.Bytes(), std::min(fit, KeyString::StorageSize()), key + offset);
      }
    }
    offset += segment.Length;
    if ((segment.Flags & BTR_KEY_SEGMENTED) == 0) break;
  }
}

void RecordFile::NormalizeKeyFields() {
  const std::size_t room = DataRoom();
  for (std::size_t i = 0; i < segmentCount_; ++i) {
    const KeySegment& segment = segments_[i];
    if (segment.ExtendedType != BTR_TYPE_LENGTH_PREFIXED) continue;
    // A field that does not lie wholly inside the buffer is left alone.
    if (segment.Position == 0 || segment.Length == 0 ||
        segment.Position - 1u + segment.Length > room)
      continue;
    std::uint8_t* field = dataBuffer_ + (segment.Position - 1u);
    const std::size_t size = std::min<std::size_t>(segment.Length, KeyString::StorageSize());
    KeyString working;
    std::copy_n(field, size, working.Bytes());
    JustifyInto(working, segment);
    std::copy_n(working.Bytes(), size, field);
  }
}
