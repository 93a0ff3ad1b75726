#include <algorithm>
#include <fstream>
#include <string>

#include "name_key.h"
#include "recfile/record_file.h"

namespace {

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
  if ((flags & BTR_KEY_SEGMENTED) == 0) {
    ++indexCount_;
    keyBufferSize_ = std::max(keyBufferSize_, pendingKeyLength_);
    pendingKeyLength_ = 0;
  }
}

void RecordFile::Create(std::uint16_t fileFlags, std::uint16_t recordLength, std::uint16_t pageSize,
                        std::uint16_t preallocation, std::int8_t keyNumber) {
  if (RefusedName(BTR_OP_CREATE)) return;
  std::array<std::uint8_t, SpecBufferSize> createBuffer{};
  BtrPutU16(&createBuffer[BTR_FILE_RECORD_LENGTH], recordLength);
  BtrPutU16(&createBuffer[BTR_FILE_PAGE_SIZE], pageSize);
  BtrPutU16(&createBuffer[BTR_FILE_KEY_COUNT], indexCount_);
  BtrPutU16(&createBuffer[BTR_FILE_FLAGS], fileFlags);
  BtrPutU16(&createBuffer[BTR_FILE_PREALLOCATION], preallocation);
  for (std::size_t n = 1; n <= segmentCount_; ++n) {
    const KeySegment& segment = segments_[n - 1];
    std::uint8_t* specification = &createBuffer[BTR_SPEC_SIZE * n];
    BtrPutU16(specification + BTR_SEGMENT_POSITION, segment.Position);
    BtrPutU16(specification + BTR_SEGMENT_LENGTH, segment.Length);
    BtrPutU16(specification + BTR_SEGMENT_FLAGS, segment.Flags);
    specification[BTR_SEGMENT_TYPE] = segment.ExtendedType;
    specification[BTR_SEGMENT_NULL] = segment.NullValue;
  }
  auto dataLength = static_cast<std::uint16_t>(BTR_SPEC_SIZE * (segmentCount_ + 1u));
  if (!acsFileName_.Empty() &&
      ReadCollatingSequence(acsFileName_, createBuffer.data() + dataLength)) {
    dataLength = static_cast<std::uint16_t>(dataLength + AcsLength);
    acsFileName_ = FileNameString{};
  }
  NameKey nameKey(fileName_);
  CallWithRetry(BTR_OP_CREATE, BTR_OP_CREATE, createBuffer.data(), &dataLength,
                nameKey.Bytes.data(), nameKey.Length, keyNumber);
}
