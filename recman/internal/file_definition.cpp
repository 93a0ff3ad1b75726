#include "recman/internal/file_definition.h"

#include <algorithm>

#include "recman/internal/little_endian.h"
#include "recman/internal/status_codes.h"

namespace recman {
namespace {

constexpr std::uint8_t CollatingSignature = 0xAC;
constexpr std::size_t CollatingHeaderSize = 9;  // signature byte and an 8-byte name
constexpr std::size_t PageHeaderSize = 6;
constexpr std::size_t DuplicatePointerSize = 8;
constexpr std::size_t VariablePointerSize = 4;
constexpr std::uint16_t KeyLevelFlags =
    keyflag::Duplicates | keyflag::Modifiable | keyflag::NullKey;

bool KnownExtendedType(std::uint8_t type) {
  switch (static_cast<KeyType>(type)) {
    case KeyType::String:
    case KeyType::Integer:
    case KeyType::LengthPrefixed:
    case KeyType::ZeroTerminated:
    case KeyType::UnsignedBinary:
      return true;
  }
  return false;
}

bool IsStringType(KeyType type) {
  return type == KeyType::String || type == KeyType::LengthPrefixed ||
         type == KeyType::ZeroTerminated;
}

bool LengthFitsType(KeyType type, std::uint16_t length) {
  if (length == 0 || length > FileDefinition::MaxKeyLength) return false;
  switch (type) {
    case KeyType::Integer:
      return length == 1 || length == 2 || length == 4 || length == 8;
    case KeyType::LengthPrefixed:
    case KeyType::ZeroTerminated:
      return length >= 2;  // room for one character besides the length byte or the end
    case KeyType::String:
    case KeyType::UnsignedBinary:
      return true;
  }
  return false;
}

std::int16_t ParseSegment(std::span<const std::uint8_t> spec, SegmentDefinition& segment) {
  segment.position = ReadU16(spec, 0);
  segment.length = ReadU16(spec, 2);
  segment.flags = ReadU16(spec, 4);
  segment.nullValue = spec[11];
  if ((segment.flags & ~keyflag::Supported) != 0) return status::InconsistentKeyFlags;
  if ((segment.flags & keyflag::ExtendedType) != 0) {
    if (!KnownExtendedType(spec[10])) return status::KeyTypeError;
    segment.type = static_cast<KeyType>(spec[10]);
  } else {
    segment.type =
        (segment.flags & keyflag::Binary) != 0 ? KeyType::UnsignedBinary : KeyType::String;
  }
  const bool collating = segment.UsesCollatingTable();
  const bool caseInsensitive = segment.CaseInsensitive();
  if (collating && caseInsensitive) return status::InconsistentKeyFlags;
  if ((collating || caseInsensitive) && !IsStringType(segment.type))
    return status::InconsistentKeyFlags;
  return status::Success;
}

}  // namespace

ParsedDefinition ParseDefinition(std::span<const std::uint8_t> buffer) {
  ParsedDefinition result;
  FileDefinition& file = result.definition;
  auto fail = [&result](std::int16_t status) {
    result.status = status;
    return result;
  };

  if (buffer.size() < FileDefinition::FileSpecSize) return fail(status::DataBufferTooShort);
  file.recordLength = ReadU16(buffer, 0);
  file.pageSize = ReadU16(buffer, 2);
  const std::uint16_t keyCount = ReadU16(buffer, 4);
  file.fileFlags = ReadU16(buffer, 10);
  file.preallocation = ReadU16(buffer, 14);

  if (file.pageSize < 512 || file.pageSize > 4096 || file.pageSize % 512 != 0)
    return fail(status::PageSizeError);
  if (keyCount > FileDefinition::MaxSegments) return fail(status::InvalidKeyCount);

  // A collating sequence, when one follows, is the last 265 bytes: the key
  // specs before it come in whole 16-byte steps, so the sizes tell it apart.
  const std::size_t rest = buffer.size() - FileDefinition::FileSpecSize;
  const bool hasCollating = rest >= FileDefinition::CollatingSequenceSize &&
                            rest % FileDefinition::KeySpecSize ==
                                FileDefinition::CollatingSequenceSize % FileDefinition::KeySpecSize;
  const std::size_t specArea = hasCollating ? rest - FileDefinition::CollatingSequenceSize : rest;
  const std::size_t specsGiven = specArea / FileDefinition::KeySpecSize;

  std::size_t segmentCount = 0;
  for (std::uint16_t k = 0; k < keyCount; ++k) {
    KeyDefinition key;
    for (;;) {
      if (segmentCount == FileDefinition::MaxSegments) return fail(status::InvalidKeyCount);
      if (segmentCount == specsGiven) return fail(status::DataBufferTooShort);
      const auto spec =
          buffer.subspan(FileDefinition::FileSpecSize + segmentCount * FileDefinition::KeySpecSize,
                         FileDefinition::KeySpecSize);
      ++segmentCount;
      SegmentDefinition segment;
      if (const std::int16_t status = ParseSegment(spec, segment); status != status::Success)
        return fail(status);
      if (key.segments.empty()) {
        key.duplicates = (segment.flags & keyflag::Duplicates) != 0;
        key.modifiable = (segment.flags & keyflag::Modifiable) != 0;
        key.nullable = (segment.flags & keyflag::NullKey) != 0;
      } else if ((segment.flags & KeyLevelFlags) != (key.segments.front().flags & KeyLevelFlags)) {
        return fail(status::InconsistentKeyFlags);
      }
      key.segments.push_back(segment);
      if ((segment.flags & keyflag::Segmented) == 0) break;
    }
    file.keys.push_back(std::move(key));
  }

  const auto duplicateKeys = static_cast<std::size_t>(std::count_if(
      file.keys.begin(), file.keys.end(), [](const KeyDefinition& key) { return key.duplicates; }));
  const std::size_t overhead = PageHeaderSize + DuplicatePointerSize * duplicateKeys +
                               (file.VariableLength() ? VariablePointerSize : 0);
  if (file.recordLength < 4 || file.recordLength + overhead > file.pageSize)
    return fail(status::InvalidRecordLength);

  bool wantsCollating = false;
  for (KeyDefinition& key : file.keys) {
    std::size_t length = 0;
    for (const SegmentDefinition& segment : key.segments) {
      if (!LengthFitsType(segment.type, segment.length)) return fail(status::InvalidKeyLength);
      length += segment.length;
      wantsCollating = wantsCollating || segment.UsesCollatingTable();
    }
    if (length > FileDefinition::MaxKeyLength) return fail(status::InvalidKeyLength);
    key.length = static_cast<std::uint16_t>(length);
  }
  for (const KeyDefinition& key : file.keys) {
    for (const SegmentDefinition& segment : key.segments) {
      if (segment.position == 0 ||
          std::size_t{segment.position} + segment.length - 1 > file.recordLength)
        return fail(status::InvalidKeyPosition);
    }
  }

  const std::size_t specEnd =
      FileDefinition::FileSpecSize + segmentCount * FileDefinition::KeySpecSize;
  if (hasCollating) {
    const auto sequence = buffer.last(FileDefinition::CollatingSequenceSize);
    if (sequence[0] != CollatingSignature) return fail(status::InvalidCollatingSequence);
    CollatingTable table;
    std::copy_n(sequence.begin() + CollatingHeaderSize, table.size(), table.begin());
    file.collatingTable = table;
  } else if (wantsCollating) {
    return fail(status::InvalidCollatingSequence);
  }

  file.stored.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(specEnd));
  WriteU32(file.stored, FileDefinition::RecordCountOffset, 0);
  if (hasCollating) {
    const auto sequence = buffer.last(FileDefinition::CollatingSequenceSize);
    file.stored.insert(file.stored.end(), sequence.begin(), sequence.end());
  }
  return result;
}

}  // namespace recman
