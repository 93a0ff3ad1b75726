#include <algorithm>
#include <fstream>
#include <string>

#include "recfile/little_endian.h"
#include "recfile/name_key.h"
#include "recfile/record_file.h"
#include "recfile/specification_layout.h"

namespace {

using namespace specification_layout;

// Reads the start of the collating sequence file into destination, which
// holds AcsLength bytes, all zero. False when the file cannot be opened.
bool ReadCollatingSequence(const FileNameString& name, std::uint8_t* destination) {
  const std::string path(name.View());
  // A zero byte would end the path early and open another file.
  if (path.find('\0') != std::string::npos) return false;
  // Nothing is written to it, so a read-only file serves.
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return false;
  // A short or failing read leaves zeros where bytes are missing.
  file.read(reinterpret_cast<char*>(destination), RecordFile::AcsLength);
  return true;
}

}  // namespace

void RecordFile::AddKey(std::uint16_t position, std::uint16_t length, std::uint16_t flags,
                        std::uint8_t extendedType, std::uint8_t nullValue,
                        std::uint8_t justification) {
  useStatLayout_ = false;
  // IndexCount can pass the segments only when an Open took it from a file.
  if (segmentCount_ >= MaxKeySegments || indexCount_ >= MaxKeySegments) return;
  pendingKeyLength_ = static_cast<std::uint8_t>(pendingKeyLength_ + length);
  ++segmentCount_;
  if (firstSegment_[indexCount_] == 0) firstSegment_[indexCount_] = segmentCount_;
  segments_[segmentCount_ - 1u] =
      KeySegment{position, length, flags, extendedType, nullValue, justification};
  if ((flags & KeySegment::SegmentedFlag) == 0) {
    ++indexCount_;
    keyBufferSize_ = std::max(keyBufferSize_, pendingKeyLength_);
    pendingKeyLength_ = 0;
  }
}

void RecordFile::Create(std::uint16_t fileFlags, std::uint16_t recordLength, std::uint16_t pageSize,
                        std::uint16_t preallocation, std::int8_t keyNumber) {
  std::array<std::uint8_t, SpecBufferSize> createBuffer{};
  WriteWord(&createBuffer[RecordLengthAt], recordLength);
  WriteWord(&createBuffer[PageSizeAt], pageSize);
  WriteWord(&createBuffer[KeyCountAt], indexCount_);
  WriteWord(&createBuffer[FileFlagsAt], fileFlags);
  WriteWord(&createBuffer[PreallocationAt], preallocation);
  for (std::size_t n = 1; n <= segmentCount_; ++n) {
    const KeySegment& segment = segments_[n - 1];
    std::uint8_t* specification = &createBuffer[BlockSize * n];
    WriteWord(specification + SegmentPositionAt, segment.Position);
    WriteWord(specification + SegmentLengthAt, segment.Length);
    WriteWord(specification + SegmentFlagsAt, segment.Flags);
    specification[SegmentTypeAt] = segment.ExtendedType;
    specification[SegmentNullAt] = segment.NullValue;
  }
  auto dataLength = static_cast<std::uint16_t>(BlockSize * (segmentCount_ + 1u));
  if (!acsFileName_.Empty() &&
      ReadCollatingSequence(acsFileName_, createBuffer.data() + dataLength)) {
    dataLength = static_cast<std::uint16_t>(dataLength + AcsLength);
    acsFileName_ = FileNameString{};
  }
  NameKey nameKey(fileName_);
  CallWithRetry(OpCreate, OpCreate, createBuffer.data(), &dataLength, nameKey.Bytes.data(),
                nameKey.Length, keyNumber);
}
