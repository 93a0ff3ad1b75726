/*
 * Sends each record manager call to a replaceable entry, or to BTRCALL while none is installed.
 * ScopedRecordManager swaps that shared pointer for its own lifetime.
 */
#include "recfile/record_manager.h"

#include "recman/btrcall.h"

namespace {

// Null while the real record manager is in force.
RecordManagerEntry installedEntry = nullptr;

}  // namespace

std::int16_t CallRecordManager(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                               std::uint16_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                               std::int8_t keyNumber) {
  if (installedEntry != nullptr)
    return installedEntry(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength,
                          keyNumber);
  return BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
}

// The former entry is saved before the body overwrites it, so scopes can nest if they end in
// reverse order. A null entry brings BTRCALL back within the scope.
ScopedRecordManager::ScopedRecordManager(RecordManagerEntry entry) : previous_(installedEntry) {
  installedEntry = entry;
}

ScopedRecordManager::~ScopedRecordManager() {
  installedEntry = previous_;
}
