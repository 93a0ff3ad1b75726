/*
 * Turns a create buffer into a FileDefinition or the status of the first fault. ParseDefinition
 * reads the file spec, gathers the key specs into keys through ParseSegment, and then checks
 * record length, key lengths, positions and the collating sequence in that order, which decides
 * the status when a buffer has several faults. At the end it assembles the bytes to be kept with
 * the file, so these exist only for a definition that passed every check.
 */
#include "internal/file_definition.h"

#include <algorithm>

#include "recman/btrcall.h"

namespace recman {
namespace {

// Every flag the engine knows; any other bit is refused.
constexpr std::uint16_t SupportedKeyFlags = BTR_KEY_DUPLICATES | BTR_KEY_MODIFIABLE |
                                            BTR_KEY_BINARY | BTR_KEY_NULL | BTR_KEY_SEGMENTED |
                                            BTR_KEY_ALTERNATE_COLLATING | BTR_KEY_DESCENDING |
                                            BTR_KEY_EXTENDED_TYPE | BTR_KEY_CASE_INSENSITIVE;

constexpr std::uint8_t CollatingSignature = 0xAC;
constexpr std::size_t CollatingHeaderSize = 9;  // signature byte and an 8-byte name
constexpr std::size_t PageHeaderSize = 6;
constexpr std::size_t DuplicatePointerSize = 8;
constexpr std::size_t VariablePointerSize = 4;
// These flags describe the whole key, so each of its segments must carry the same setting.
constexpr std::uint16_t KeyLevelFlags = BTR_KEY_DUPLICATES | BTR_KEY_MODIFIABLE | BTR_KEY_NULL;

// KeyType has a fixed underlying type, so casting any byte to it is well defined; values without
// an enumerator fall out of the switch and give false.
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

// Judges one segment alone; ParseDefinition limits the sum over a key. An integer of 4 bytes
// passes and one of 3 does not.
bool LengthFitsType(KeyType type, std::uint16_t length) {
  if (length == 0 || length > BTR_MAX_KEY_LENGTH) return false;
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

// Needs a spec of BTR_SPEC_SIZE bytes, which the caller cuts out. Position and length are only
// read here, since checking them takes the record length and the key's other segments.
std::int16_t ParseSegment(std::span<const std::uint8_t> spec, SegmentDefinition& segment) {
  segment.position = BtrGetU16(&spec[BTR_SEGMENT_POSITION]);
  segment.length = BtrGetU16(&spec[BTR_SEGMENT_LENGTH]);
  segment.flags = BtrGetU16(&spec[BTR_SEGMENT_FLAGS]);
  segment.nullValue = spec[BTR_SEGMENT_NULL];
  if ((segment.flags & ~SupportedKeyFlags) != 0) return BTR_INCONSISTENT_KEY_FLAGS;
  // With the extended flag the type byte decides and the binary flag has no say; without it the
  // type byte is ignored.
  if ((segment.flags & BTR_KEY_EXTENDED_TYPE) != 0) {
    if (!KnownExtendedType(spec[BTR_SEGMENT_TYPE])) return BTR_KEY_TYPE_ERROR;
    segment.type = static_cast<KeyType>(spec[BTR_SEGMENT_TYPE]);
  } else {
    segment.type =
        (segment.flags & BTR_KEY_BINARY) != 0 ? KeyType::UnsignedBinary : KeyType::String;
  }
  const bool collating = segment.UsesCollatingTable();
  const bool caseInsensitive = segment.CaseInsensitive();
  if (collating && caseInsensitive) return BTR_INCONSISTENT_KEY_FLAGS;
  if ((collating || caseInsensitive) && !IsStringType(segment.type))
    return BTR_INCONSISTENT_KEY_FLAGS;
  return BTR_SUCCESS;
}

}  // namespace

ParsedDefinition ParseDefinition(std::span<const std::uint8_t> buffer) {
  ParsedDefinition result;
  FileDefinition& file = result.definition;
  // Returns a copy of the result with the status set. Its definition may be half filled, so
  // callers must look at the status first.
  auto fail = [&result](std::int16_t status) {
    result.status = status;
    return result;
  };

  if (buffer.size() < BTR_SPEC_SIZE) return fail(BTR_DATA_BUFFER_TOO_SHORT);
  file.recordLength = BtrGetU16(&buffer[BTR_FILE_RECORD_LENGTH]);
  file.pageSize = BtrGetU16(&buffer[BTR_FILE_PAGE_SIZE]);
  const std::uint16_t keyCount = BtrGetU16(&buffer[BTR_FILE_KEY_COUNT]);
  file.fileFlags = BtrGetU16(&buffer[BTR_FILE_FLAGS]);
  file.preallocation = BtrGetU16(&buffer[BTR_FILE_PREALLOCATION]);

  if (file.pageSize < 512 || file.pageSize > 4096 || file.pageSize % 512 != 0)
    return fail(BTR_PAGE_SIZE_ERROR);
  if (keyCount > BTR_MAX_SEGMENTS) return fail(BTR_INVALID_KEY_COUNT);

  // A collating sequence, when one follows, is the last 265 bytes: the key
  // specs before it come in whole 16-byte steps, so the sizes tell it apart.
  const std::size_t rest = buffer.size() - BTR_SPEC_SIZE;
  // With two key specs and a sequence the buffer has 16 + 32 + 265 = 313 bytes: rest is 297, which
  // leaves 9 modulo 16, just as 265 does, and specArea is 32. Without the sequence rest is 32 and
  // leaves 0.
  const bool hasCollating = rest >= BTR_COLLATING_SEQUENCE_SIZE &&
                            rest % BTR_SPEC_SIZE == BTR_COLLATING_SEQUENCE_SIZE % BTR_SPEC_SIZE;
  const std::size_t specArea = hasCollating ? rest - BTR_COLLATING_SEQUENCE_SIZE : rest;
  const std::size_t specsGiven = specArea / BTR_SPEC_SIZE;

  std::size_t segmentCount = 0;
  // The inner loop takes specs until one lacks BTR_KEY_SEGMENTED. With keyCount 2 and the flag set
  // on the first of three specs only, key 0 gets specs 0 and 1 and key 1 gets spec 2. segmentCount
  // runs on across keys, so it is also the index of the next spec.
  for (std::uint16_t k = 0; k < keyCount; ++k) {
    KeyDefinition key;
    for (;;) {
      if (segmentCount == BTR_MAX_SEGMENTS) return fail(BTR_INVALID_KEY_COUNT);
      if (segmentCount == specsGiven) return fail(BTR_DATA_BUFFER_TOO_SHORT);
      const auto spec = buffer.subspan(BTR_SPEC_SIZE + segmentCount * BTR_SPEC_SIZE, BTR_SPEC_SIZE);
      ++segmentCount;
      SegmentDefinition segment;
      if (const std::int16_t status = ParseSegment(spec, segment); status != BTR_SUCCESS)
        return fail(status);
      if (key.segments.empty()) {
        key.duplicates = (segment.flags & BTR_KEY_DUPLICATES) != 0;
        key.modifiable = (segment.flags & BTR_KEY_MODIFIABLE) != 0;
        key.nullable = (segment.flags & BTR_KEY_NULL) != 0;
      } else if ((segment.flags & KeyLevelFlags) != (key.segments.front().flags & KeyLevelFlags)) {
        return fail(BTR_INCONSISTENT_KEY_FLAGS);
      }
      key.segments.push_back(segment);
      if ((segment.flags & BTR_KEY_SEGMENTED) == 0) break;
    }
    file.keys.push_back(std::move(key));
  }

  const auto duplicateKeys = static_cast<std::size_t>(std::count_if(
      file.keys.begin(), file.keys.end(), [](const KeyDefinition& key) { return key.duplicates; }));
  // With a page size of 512, two keys that allow duplicates and variable-length records, the
  // overhead is 6 + 16 + 4 = 26, so the record length may be at most 486.
  const std::size_t overhead = PageHeaderSize + DuplicatePointerSize * duplicateKeys +
                               (file.VariableLength() ? VariablePointerSize : 0);
  if (file.recordLength < 4 || file.recordLength + overhead > file.pageSize)
    return fail(BTR_INVALID_RECORD_LENGTH);

  bool wantsCollating = false;
  for (KeyDefinition& key : file.keys) {
    std::size_t length = 0;
    for (const SegmentDefinition& segment : key.segments) {
      if (!LengthFitsType(segment.type, segment.length)) return fail(BTR_INVALID_KEY_LENGTH);
      length += segment.length;
      wantsCollating = wantsCollating || segment.UsesCollatingTable();
    }
    if (length > BTR_MAX_KEY_LENGTH) return fail(BTR_INVALID_KEY_LENGTH);
    // The cast follows the limit check, so the sum, built up in the wider type, cannot be cut
    // short.
    key.length = static_cast<std::uint16_t>(length);
  }
  // A second pass, so that a bad length in any key is reported ahead of a bad position in an
  // earlier one.
  for (const KeyDefinition& key : file.keys) {
    for (const SegmentDefinition& segment : key.segments) {
      // Positions count from 1, so the last byte is position + length - 1. In a record of 100
      // bytes, position 98 with length 3 ends at 100 and fits; length 4 would end at 101. The sum
      // is widened so that it cannot wrap at 16 bits.
      if (segment.position == 0 ||
          std::size_t{segment.position} + segment.length - 1 > file.recordLength)
        return fail(BTR_INVALID_KEY_POSITION);
    }
  }

  const std::size_t specEnd = BTR_SPEC_SIZE + segmentCount * BTR_SPEC_SIZE;
  // A sequence that is present is checked and kept even if no segment uses it; one that a segment
  // needs must be present.
  if (hasCollating) {
    const auto sequence = buffer.last(BTR_COLLATING_SEQUENCE_SIZE);
    if (sequence[0] != CollatingSignature) return fail(BTR_INVALID_COLLATING_SEQUENCE);
    CollatingTable table;
    std::copy_n(sequence.begin() + CollatingHeaderSize, table.size(), table.begin());
    file.collatingTable = table;
  } else if (wantsCollating) {
    return fail(BTR_INVALID_COLLATING_SEQUENCE);
  }

  // Specs beyond those the keys used are left out here, and the sequence is appended right after
  // the used ones, so the stored bytes can be shorter than the buffer.
  file.stored.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(specEnd));
  // The creator's bytes in this field are not a count of records; Engine::Stat puts the real count
  // into its own copy.
  BtrPutU32(&file.stored[BTR_FILE_RECORD_COUNT], 0);
  if (hasCollating) {
    const auto sequence = buffer.last(BTR_COLLATING_SEQUENCE_SIZE);
    file.stored.insert(file.stored.end(), sequence.begin(), sequence.end());
  }
  return result;
}

}  // namespace recman
