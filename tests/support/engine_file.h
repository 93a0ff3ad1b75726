// The engine's files as its callers reach them, through BTRCALL on real
// files: create buffers, the editor's records, one position block per
// EngineFile. No GoogleTest here: the tests' helper processes and the
// benchmarks use it too.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errorfile/error_record.h"
#include "recman/btrcall.h"

namespace testsupport {

using Record = std::vector<std::uint8_t>;

struct Segment {
  std::uint16_t position = 1;
  std::uint16_t length = 2;
  std::uint16_t flags = 0;
  std::uint8_t type = 0;
  std::uint8_t nullValue = 0;
};

struct FileSpec {
  std::uint16_t recordLength = ErrorRecordLength;
  std::uint16_t pageSize = 1024;
  std::uint16_t fileFlags = 0;
  std::uint16_t preallocation = 0;
  std::vector<std::vector<Segment>> keys;  // the segmented flag is added between segments
  std::optional<std::vector<std::uint8_t>> collatingSequence;
};

// The editor's file: 984-byte records, one unique integer key on bytes 1-2.
FileSpec ErrorFileSpec();
std::vector<std::uint8_t> CreateBuffer(const FileSpec& spec);
// A collating sequence block: signature, name, then table[i] for byte i.
std::vector<std::uint8_t> CollatingSequence(const std::array<std::uint8_t, 256>& table);

// A path as open and create take it: its bytes and a zero.
std::vector<std::uint8_t> NameKey(const std::string& path);
std::int16_t Create(const std::string& path, std::vector<std::uint8_t> buffer,
                    std::int8_t mode = BTR_CREATE_KEEP_EXISTING);
std::int16_t CreateErrorFile(const std::string& path);

// An editor's record laid out byte by byte: the number, the name counted
// (cut to 80), the text (cut to 900), zeros after.
Record RecordOf(std::int16_t number, const std::string& name = "", const std::string& text = "");
std::string NameOf(std::span<const std::uint8_t> record);

class EngineFile {
 public:
  EngineFile() = default;
  // Closes the file if it is open.
  ~EngineFile();
  EngineFile(const EngineFile&) = delete;
  EngineFile& operator=(const EngineFile&) = delete;

  std::int16_t Open(const std::string& path, std::int8_t mode = BTR_MODE_NORMAL);
  std::int16_t Close();
  std::int16_t Call(std::uint16_t operation, std::span<std::uint8_t> data,
                    std::uint16_t& dataLength, std::span<std::uint8_t> key,
                    std::int8_t keyNumber = 0);

  // The editor's records: the key buffer is the 2-byte number.
  std::int16_t Insert(std::int16_t number, const std::string& name = "", std::int8_t keyNumber = 0);
  std::int16_t Update(std::int16_t number, const std::string& name = "", std::int8_t keyNumber = 0);
  std::int16_t InsertRecord(Record record, std::int8_t keyNumber = 0);
  std::int16_t UpdateRecord(Record record, std::int8_t keyNumber = 0);
  std::int16_t Delete();
  // Reads with operation; number is the key given and the key returned.
  std::int16_t Get(std::uint16_t operation, std::int16_t& number, std::string* name = nullptr,
                   std::int8_t keyNumber = 0);
  // The same with the record's bytes, as long as the engine said.
  std::int16_t Read(std::uint16_t operation, std::int16_t& number, Record& record,
                    std::int8_t keyNumber = 0);
  // Each record from the first on, in key order, until visit answers false:
  // BTR_END_OF_FILE after the last, 0 when visit stopped, else the failure.
  std::int16_t ForEachRecord(const std::function<bool(std::span<const std::uint8_t>)>& visit);
  std::int16_t Stat(std::vector<std::uint8_t>& statistics);
  // Begin, end or abort, which need no open file; keyNumber picks the kind.
  static std::int16_t TransactionCall(std::uint16_t operation,
                                      std::int8_t keyNumber = BTR_TRANSACTION_WRITE);

  std::array<std::uint8_t, BTR_POSITION_BLOCK_SIZE>& Block() { return block_; }

 private:
  std::array<std::uint8_t, BTR_POSITION_BLOCK_SIZE> block_{};
  bool open_ = false;
};

}  // namespace testsupport
