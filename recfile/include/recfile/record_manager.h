// The record file layer's one way to a record manager: a table of what the
// layer and the core above it ask of one, installed once by the program at
// start-up (the engine's own table: recman/seam.h, Vellumcraft::recman_seam)
// as platform::InstallServices installs the window system's. Tests put a
// scripted record manager in its place with ScopedRecordManager.
//
// Until a table is installed every call answers BTR_RECORD_MANAGER_INACTIVE
// and every question no. One thread installs; calls may come from any.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

using RecordManagerEntry = std::int16_t (*)(std::uint16_t operation, void* positionBlock,
                                            void* dataBuffer, std::uint16_t* dataLength,
                                            void* keyBuffer, std::uint8_t keyLength,
                                            std::int8_t keyNumber);

struct RecordManager {
  // The entry point, with BTRCALL's contract (recman/btrcall.h).
  RecordManagerEntry Call = nullptr;
  // The storage's own check of the file at path, which it changes nothing
  // of: BTR_SUCCESS; BTR_FILE_DAMAGED with the problems, a line each, in
  // report; or the status an open would answer.
  std::function<std::int16_t(const std::string& path, std::string& report)> Verify;
  // Whether this user may change the file at path: the file itself and
  // whatever the record manager keeps beside it.
  std::function<bool(const std::string& path)> MayWrite;
  // Whether output names the file at path or one of the files the record
  // manager keeps beside it, through any link.
  std::function<bool(const std::string& output, const std::string& path)> IsFileOrItsSideFile;
  // What lies beside the file at path that keeps a write or a create from
  // going on, which and whose ("F.ERR-wal of user nobody is in the way");
  // empty when nothing does. Added to the report of a refused write.
  std::function<std::string(const std::string& path)> WhatIsInTheWay;
  // The change count of the file open in positionBlock, with
  // RecmanChangeCount's contract (recman/btrcall.h): the same number for as
  // long as no one has committed a change to its records.
  std::function<std::int16_t(const void* positionBlock, std::uint64_t& count)> ChangeCount;
};

// Installs the program's record manager; members left empty keep the ones
// installed before. Scopes in force keep their replacements. The status
// handling's notes on refused writes come from it from then on.
void InstallRecordManager(RecordManager manager);

// The installed record manager's calls, as the layer and the core make them.
std::int16_t CallRecordManager(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                               std::uint16_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                               std::int8_t keyNumber);
std::int16_t VerifyStorage(const std::string& path, std::string& report);
bool MayWriteFile(const std::string& path);
bool IsFileOrItsSideFile(const std::string& output, const std::string& path);
std::string WhatIsInTheWay(const std::string& path);
std::int16_t FileChangeCount(const void* positionBlock, std::uint64_t& count);

// Replaces the record manager for its lifetime, over whatever is installed;
// members left empty keep the ones in force. Scopes nest and end in reverse
// order.
class ScopedRecordManager {
 public:
  explicit ScopedRecordManager(RecordManager replacement);
  // Only the entry point replaced.
  explicit ScopedRecordManager(RecordManagerEntry entry);
  ~ScopedRecordManager();
  ScopedRecordManager(const ScopedRecordManager&) = delete;
  ScopedRecordManager& operator=(const ScopedRecordManager&) = delete;

 private:
  RecordManager previous_;
};
