// RecordFile: one record-manager file with its path, buffers, key layout,
// position block and the status of its last call. The only place from
// which the record manager is called.
//
// Every operation that calls the record manager repeats the call for as long
// as the StatusHandler answers true, leaves the last status in Status and
// returns nothing: callers read the outcome with GetStatus.
//
// Ownership: the handler belongs to the caller and must outlive the file. A
// data buffer given to the constructor is lent: it must outlive the file and
// is never freed by it; without one, Open allocates and owns it. The key
// buffer is always owned. One thread.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "recfile/key_segment.h"
#include "recfile/key_strings.h"
#include "recman/btrcall.h"
#include "status/counted_string.h"
#include "status/status_handler.h"

// A value for one key segment as BuildKey takes it: its bytes, of which no
// more are read than there are; empty for a segment given no value.
using KeyValue = std::span<const std::uint8_t>;

// The bytes of a number or another plain object, as a key value.
template <typename Value>
KeyValue ValueBytes(const Value& value) {
  static_assert(std::is_trivially_copyable_v<Value>);
  return {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
}

class RecordFile {
 public:
  // The layer's names for the record manager's limits.
  static constexpr std::uint8_t MaxKeySegments = BTR_MAX_SEGMENTS;
  static constexpr std::uint16_t SpecBufferSize = BTR_SPEC_BUFFER_SIZE;
  static constexpr std::uint16_t VariableDataBufferSize = BTR_MAX_VARIABLE_RECORD_LENGTH;
  static constexpr std::uint16_t AcsLength = BTR_COLLATING_SEQUENCE_SIZE;
  static constexpr std::uint8_t PositionBlockSize = BTR_POSITION_BLOCK_SIZE;

  // The constructor for callers that want no object when memory is short:
  // an empty pointer when the RecordFile cannot be allocated.
  static std::unique_ptr<RecordFile> Make(std::string_view name, StatusHandler* handler,
                                          std::uint8_t* dataBuffer, std::uint16_t dataBufferSize);

  // The longest path the record manager takes.
  static constexpr std::size_t MaxPathLength = BTR_MAX_PATH_LENGTH;
  // The form in which path reaches the record manager: path itself when it
  // fits, else the part of it below the working folder when it lies there
  // and that part fits; none when neither does.
  static std::optional<std::string> PathForRecordManager(std::string_view path);

  // The constructor keeps name in the form PathForRecordManager gives; makes
  // no call. A name that fits in no form is never cut to one that might name
  // another file: Open and Create refuse it with 11 (FileName keeps its
  // first 255 characters, for reports).
  RecordFile(std::string_view name, StatusHandler* handler, std::uint8_t* dataBuffer,
             std::uint16_t dataBufferSize);
  // The destructor frees the owned buffers; it does not close the file (call
  // Close first).
  virtual ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the file, reads its statistics and allocates the buffers. Does
  // nothing when already open. Status 120 when a buffer cannot be had.
  void Open(std::int8_t mode, std::string_view owner);
  // Closes the file; does nothing when it is not open.
  void Close();
  // Reads the file's statistics into buffer (SpecBufferSize bytes).
  void Stat(std::uint8_t* buffer);
  // The open file's change count (record_manager.h): equal answers mean that
  // no one has committed a change to its records in between. None when the
  // record manager cannot tell (then take the records as changed). Neither
  // repeated nor reported, and the status stays as it was.
  std::optional<std::uint64_t> ChangeCount() const;
  bool ShouldRetry(std::int16_t status, std::uint8_t operation, const FileNameString& name);
  std::int16_t GetStatus() const { return status_; }

  // Key layout and creation.
  void AddKey(std::uint16_t position, std::uint16_t length, std::uint16_t flags,
              std::uint8_t extendedType, std::uint8_t nullValue, std::uint8_t justification);
  void Create(std::uint16_t fileFlags, std::uint16_t recordLength, std::uint16_t pageSize,
              std::uint16_t preallocation, std::int8_t keyNumber);

  // Record operations.
  void GetRecord(std::int16_t operation, std::int16_t bias);
  void Insert();
  void Update();
  void ClearRecord();
  // The key of KeyNumber from one value a segment, at most six: each
  // segment takes as much of its value as it holds and the value has, and
  // zeros after; a counted string is read no further than its value either.
  void BuildKey(std::initializer_list<KeyValue> values);
  void NormalizeKeyFields();
  void SetReporting(bool enabled);

  // Beyond what the editor needs, for tools that keep such files: delete the
  // current record, make a run of writes to the files this process has open
  // all or nothing, or make a run of reads see one unchanging snapshot of
  // each file without locking other processes' writers out (a write in it
  // answers BTR_ACCESS_DENIED). End and Abort finish either kind.
  void Delete();
  void BeginTransaction();
  void BeginReadTransaction();
  void EndTransaction();
  void AbortTransaction();

  // The alternate collating sequence file for the next Create; empty = none.
  void SetAcsFileName(std::string_view name) { acsFileName_ = name; }

  // Read access to the fields.
  const FileNameString& FileName() const { return fileName_; }
  const FileNameString& AcsFileName() const { return acsFileName_; }
  std::uint8_t* DataBuffer() const { return dataBuffer_; }
  std::uint16_t DataBufferSize() const { return dataBufferSize_; }
  bool OwnsDataBuffer() const { return ownsDataBuffer_; }
  std::uint16_t DataLength() const { return dataLength_; }
  std::uint16_t RecordLength() const { return recordLength_; }
  const std::uint8_t* KeyBuffer() const { return keyBuffer_.get(); }
  std::uint8_t KeyBufferSize() const { return keyBufferSize_; }
  std::uint8_t SegmentCount() const { return segmentCount_; }
  std::int16_t KeyNumber() const { return keyNumber_; }
  std::uint8_t IndexCount() const { return indexCount_; }
  bool IsOpen() const { return isOpen_; }
  StatusHandler* Handler() const { return handler_; }
  // Segment n, 1 to MaxKeySegments.
  const KeySegment& Segment(std::uint8_t n) const { return segments_[n - 1u]; }
  // First segment of key k (0 to 23); 0 = key not defined.
  std::uint8_t FirstSegment(std::uint8_t k) const { return firstSegment_[k]; }
  const std::array<std::uint8_t, PositionBlockSize>& PositionBlock() const {
    return positionBlock_;
  }
  bool VariableLength() const { return variableLength_; }
  bool UseStatLayout() const { return useStatLayout_; }
  std::uint8_t PendingKeyLength() const { return pendingKeyLength_; }

 private:
  // One record-manager call, repeated while ShouldRetry answers true; the
  // buffers and lengths go back as the previous attempt left them.
  void CallWithRetry(std::uint16_t operation, std::uint8_t reportedOperation, void* data,
                     std::uint16_t* dataLength, void* key, std::uint8_t keyLength,
                     std::int8_t keyNumber);
  static bool StatisticsLayoutFits(const std::uint8_t* statistics);
  void TakeLayoutFromStatistics(const std::uint8_t* statistics);
  void WriteRecord(std::uint8_t operation);
  // An operation that hands the record manager no data.
  void CallWithoutData(std::uint8_t operation, std::int8_t keyNumber);
  void JustifyInto(KeyString& working, const KeySegment& segment) const;
  // Open and create of a name the record manager cannot take: reported, not
  // repeated. True when so refused.
  bool RefusedName(std::uint8_t operation);
  // The bytes that may really be touched: 0 while a buffer is missing, as
  // after an allocation failure.
  std::uint16_t DataRoom() const { return dataBuffer_ != nullptr ? dataBufferSize_ : 0; }
  std::uint8_t KeyRoom() const { return keyBuffer_ != nullptr ? keyBufferSize_ : 0; }

  FileNameString fileName_;
  bool nameFits_ = true;
  FileNameString acsFileName_;
  std::uint8_t* dataBuffer_ = nullptr;
  std::uint16_t dataBufferSize_ = 0;
  bool ownsDataBuffer_ = false;
  std::uint16_t dataLength_ = 0;
  std::uint16_t recordLength_ = 0;
  std::unique_ptr<std::uint8_t[]> keyBuffer_;
  std::uint8_t keyBufferSize_ = 0;
  std::uint8_t segmentCount_ = 0;
  std::int16_t keyNumber_ = 0;
  std::uint8_t indexCount_ = 0;
  std::int16_t status_ = 0;
  bool isOpen_ = false;
  StatusHandler* handler_ = nullptr;
  std::array<KeySegment, MaxKeySegments> segments_{};
  std::array<std::uint8_t, MaxKeySegments> firstSegment_{};
  std::array<std::uint8_t, PositionBlockSize> positionBlock_{};
  bool variableLength_ = false;
  bool useStatLayout_ = true;
  std::uint8_t pendingKeyLength_ = 0;
  std::unique_ptr<std::uint8_t[]> ownedDataBuffer_;
};
