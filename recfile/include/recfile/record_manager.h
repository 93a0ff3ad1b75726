// The record file layer's one way to the record manager. Tests put a
// scripted record manager in the real one's place with ScopedRecordManager.
#pragma once

#include <cstdint>

using RecordManagerEntry = std::int16_t (*)(std::uint16_t operation, void* positionBlock,
                                            void* dataBuffer, std::uint16_t* dataLength,
                                            void* keyBuffer, std::uint8_t keyLength,
                                            std::int8_t keyNumber);

// Calls the record manager in force: BTRCALL unless a test replaced it.
std::int16_t CallRecordManager(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                               std::uint16_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                               std::int8_t keyNumber);

class ScopedRecordManager {
 public:
  explicit ScopedRecordManager(RecordManagerEntry entry);
  ~ScopedRecordManager();
  ScopedRecordManager(const ScopedRecordManager&) = delete;
  ScopedRecordManager& operator=(const ScopedRecordManager&) = delete;

 private:
  RecordManagerEntry previous_;
};
