// Calls into the engine as its callers make them: create buffers, the
// editor's records, one position block per EngineFile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace recmantest {

inline constexpr std::uint16_t ErrorRecordLength = 984;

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

std::vector<std::uint8_t> NameKey(const std::string& path);
std::int16_t Create(const std::string& path, std::vector<std::uint8_t> buffer,
                    std::int8_t keyNumber = -1);
std::int16_t CreateErrorFile(const std::string& path);

std::vector<std::uint8_t> ErrorRecord(std::int16_t number, const std::string& name = "");
std::int16_t NumberOf(std::span<const std::uint8_t> record);
std::string NameOf(std::span<const std::uint8_t> record);

class EngineFile {
 public:
  EngineFile() = default;
  ~EngineFile();
  EngineFile(const EngineFile&) = delete;
  EngineFile& operator=(const EngineFile&) = delete;

  std::int16_t Open(const std::string& path, std::int8_t mode = 0);
  std::int16_t Close();
  std::int16_t Call(std::uint16_t operation, std::span<std::uint8_t> data,
                    std::uint16_t& dataLength, std::span<std::uint8_t> key,
                    std::int8_t keyNumber = 0);

  // The editor's records: the key buffer is the 2-byte number.
  std::int16_t Insert(std::int16_t number, const std::string& name = "", std::int8_t keyNumber = 0);
  std::int16_t Update(std::int16_t number, const std::string& name = "", std::int8_t keyNumber = 0);
  std::int16_t Delete();
  // Reads with operation; number is the key given and the key returned.
  std::int16_t Get(std::uint16_t operation, std::int16_t& number, std::string* name = nullptr,
                   std::int8_t keyNumber = 0);
  std::int16_t Stat(std::vector<std::uint8_t>& statistics);
  // 19, 20 or 21, which need no open file.
  static std::int16_t TransactionCall(std::uint16_t operation);

  std::array<std::uint8_t, 128>& Block() { return block_; }

 private:
  std::array<std::uint8_t, 128> block_{};
  bool open_ = false;
};

// PRAGMA integrity_check through a connection of its own.
std::string IntegrityCheck(const std::string& path);
// Runs one query through a connection of its own; the first column of the
// first row as text, or the error.
std::string QueryText(const std::string& path, const std::string& sql);

}  // namespace recmantest
