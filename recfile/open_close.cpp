/*
 * Opens and closes the record manager's file behind a RecordFile and sets up the fields and
 * buffers that its other operations use. Open makes the open call, then Stat, and takes key count,
 * record length and, unless AddKey has declared the segments, the key layout from the statistics.
 * Only then are the buffers allocated, since their sizes follow from that layout. Status_ carries
 * the outcome of each step, and isOpen_ tells whether Close still has work to do.
 */
#include <algorithm>

#include "name_key.h"
#include "recfile/allocation.h"
#include "recfile/record_file.h"
#include "recfile/record_manager.h"

namespace {

constexpr std::size_t MaxOwnerLength = 8;
constexpr std::uint8_t Blank = 0x20;

// Segments count from 1 because block 0 is the file's own specification: with 16-byte blocks,
// segment 2 starts at byte 32.
const std::uint8_t* SegmentAt(const std::uint8_t* statistics, std::size_t n) {
  return statistics + BTR_SPEC_SIZE * n;
}

bool ContinuesKey(const std::uint8_t* segment) {
  return (BtrGetU16(segment + BTR_SEGMENT_FLAGS) & BTR_KEY_SEGMENTED) != 0;
}

}  // namespace

void RecordFile::Open(std::int8_t mode, std::string_view owner) {
  if (isOpen_ || RefusedName(BTR_OP_OPEN)) return;
  NameKey nameKey(fileName_);
  std::array<std::uint8_t, SpecBufferSize> statistics{};
  // An owner name longer than 8 bytes is cut. It travels at the start of the buffer that Stat
  // overwrites afterwards.
  const std::size_t ownerLength = std::min(owner.size(), MaxOwnerLength);
  std::copy_n(owner.begin(), ownerLength, statistics.begin());
  auto dataLength = static_cast<std::uint16_t>(ownerLength);
  CallWithRetry(BTR_OP_OPEN, BTR_OP_OPEN, statistics.data(), &dataLength, nameKey.Bytes.data(),
                nameKey.Length, mode);
  isOpen_ = status_ == 0;
  if (!isOpen_) return;

  // A failure from here on leaves isOpen_ true, so the file still has to be closed.
  Stat(statistics.data());
  if (status_ != 0) return;
  // A layout that would not fit is refused before any field changes, so the
  // file is left as after a failed Stat.
  if (useStatLayout_ && !StatisticsLayoutFits(statistics.data())) {
    status_ = BTR_INVALID_KEY_COUNT;
    ShouldRetry(status_, BTR_OP_STAT, fileName_);
    return;
  }

  indexCount_ = static_cast<std::uint8_t>(BtrGetU16(&statistics[BTR_FILE_KEY_COUNT]) & 0xFFu);
  variableLength_ = (BtrGetU16(&statistics[BTR_FILE_FLAGS]) & BTR_FILE_VARIABLE_LENGTH) != 0;
  recordLength_ = BtrGetU16(&statistics[BTR_FILE_RECORD_LENGTH]);
  // After an AddKey the segments declared there stay in force, although the key count above comes
  // from the file.
  if (useStatLayout_) TakeLayoutFromStatistics(statistics.data());

  // A buffer this object does not own keeps its address and size; only an owned one is sized to
  // the file.
  if (ownsDataBuffer_) {
    dataBufferSize_ = variableLength_ ? VariableDataBufferSize : recordLength_;
    ownedDataBuffer_ = dataBufferSize_ > 0 ? AllocateBlock(dataBufferSize_) : nullptr;
    dataBuffer_ = ownedDataBuffer_.get();
  }
  keyBuffer_ = keyBufferSize_ > 0 ? AllocateBlock(keyBufferSize_) : nullptr;
  // A null block means failure only where a size was asked for; a file without keys may rightly
  // have no key buffer.
  if ((dataBuffer_ == nullptr && dataBufferSize_ > 0) ||
      (keyBuffer_ == nullptr && keyBufferSize_ > 0)) {
    status_ = BTR_OUT_OF_MEMORY;
    // The handler hears of it, but there is no call to repeat.
    ShouldRetry(status_, BTR_OP_OPEN, fileName_);
    return;
  }
  std::fill_n(dataBuffer_, dataBufferSize_, Blank);
  std::fill_n(keyBuffer_.get(), keyBufferSize_, Blank);
  pendingKeyLength_ = 0;
}

// Walks the segments as TakeLayoutFromStatistics will, with the same low byte of the key count,
// but stores nothing. It stops before a segment beyond MaxKeySegments, so neither the statistics
// nor segments_ is overrun later.
bool RecordFile::StatisticsLayoutFits(const std::uint8_t* statistics) {
  const auto keys = static_cast<std::uint8_t>(BtrGetU16(statistics + BTR_FILE_KEY_COUNT) & 0xFFu);
  std::size_t segments = 0;
  for (std::size_t k = 0; k < keys; ++k) {
    do {
      if (segments == MaxKeySegments) return false;
      ++segments;
    } while (ContinuesKey(SegmentAt(statistics, segments)));
  }
  return true;
}

// Needs indexCount_ set and StatisticsLayoutFits passed. The first loop finds where each key
// starts and the longest key; the second copies the segments. Two keys, one with segments of 4 and
// 2 bytes and one with a single segment of 8, give firstSegment_ 1 and 3 and need a key buffer of
// 8.
void RecordFile::TakeLayoutFromStatistics(const std::uint8_t* statistics) {
  segmentCount_ = 0;
  for (std::size_t k = 0; k < indexCount_; ++k) {
    firstSegment_[k] = static_cast<std::uint8_t>(segmentCount_ + 1);
    do {
      ++segmentCount_;
      pendingKeyLength_ = static_cast<std::uint8_t>(
          pendingKeyLength_ + BtrGetU16(SegmentAt(statistics, segmentCount_) + BTR_SEGMENT_LENGTH));
    } while (ContinuesKey(SegmentAt(statistics, segmentCount_)));
    keyBufferSize_ = std::max(keyBufferSize_, pendingKeyLength_);
    pendingKeyLength_ = 0;
  }
  for (std::size_t n = 1; n <= segmentCount_; ++n) {
    const std::uint8_t* segment = SegmentAt(statistics, n);
    // The statistics hold no justification, so the last member is set to 0.
    segments_[n - 1] = KeySegment{BtrGetU16(segment + BTR_SEGMENT_POSITION),
                                  BtrGetU16(segment + BTR_SEGMENT_LENGTH),
                                  BtrGetU16(segment + BTR_SEGMENT_FLAGS),
                                  segment[BTR_SEGMENT_TYPE],
                                  segment[BTR_SEGMENT_NULL],
                                  0};
  }
}

// The buffer must hold SpecBufferSize bytes, the length announced to the record manager.
void RecordFile::Stat(std::uint8_t* buffer) {
  dataLength_ = SpecBufferSize;
  // The record manager wants a key buffer here; nothing in it is used.
  std::array<std::uint8_t, PositionBlockSize> scratchKey{};
  CallWithRetry(BTR_OP_STAT, BTR_OP_STAT, buffer, &dataLength_, scratchKey.data(),
                PositionBlockSize, 0);
}

// Empty when the file is closed or the count cannot be had; status_ is left alone either way.
std::optional<std::uint64_t> RecordFile::ChangeCount() const {
  std::uint64_t count = 0;
  if (!isOpen_ || FileChangeCount(positionBlock_.data(), count) != BTR_SUCCESS) return std::nullopt;
  return count;
}

void RecordFile::Close() {
  if (!isOpen_) return;
  std::uint16_t scratchWord = 0;
  std::uint16_t lengthWord = 0;
  do {
    scratchWord = 0;
    lengthWord = 0;
    status_ = CallRecordManager(BTR_OP_CLOSE, positionBlock_.data(), &scratchWord, &lengthWord,
                                &scratchWord, 0, 0);
  } while (ShouldRetry(status_, BTR_OP_CLOSE, fileName_));
  // A close that finally fails leaves the file marked open, so Close can be called again.
  isOpen_ = status_ != 0;
}
