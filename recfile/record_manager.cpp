#include "recfile/record_manager.h"

#include <utility>

#include "recman/btrcall.h"
#include "status/status_notes.h"

namespace {

std::int16_t NoRecordManager(std::uint16_t, void*, void*, std::uint16_t*, void*, std::uint8_t,
                             std::int8_t) {
  return BTR_RECORD_MANAGER_INACTIVE;
}

RecordManager Inactive() {
  return {
      NoRecordManager,
      [](const std::string&, std::string&) -> std::int16_t { return BTR_RECORD_MANAGER_INACTIVE; },
      [](const std::string&) { return false; },
      [](const std::string&, const std::string&) { return false; },
      [](const std::string&) { return std::string(); },
      [](const void*, std::uint64_t&) -> std::int16_t { return BTR_RECORD_MANAGER_INACTIVE; }};
}

// Every member set. A function's own static, so that a table installed by
// another file's static initialiser finds it made.
RecordManager& InForce() {
  static RecordManager manager = Inactive();
  return manager;
}

// Copies the set members of from over into.
void Overlay(RecordManager& into, RecordManager from) {
  // An empty member keeps what was there, so the table never gains an empty one and the functions
  // below call without testing.
  if (from.Call != nullptr) into.Call = from.Call;
  if (from.Verify) into.Verify = std::move(from.Verify);
  if (from.MayWrite) into.MayWrite = std::move(from.MayWrite);
  if (from.IsFileOrItsSideFile) into.IsFileOrItsSideFile = std::move(from.IsFileOrItsSideFile);
  if (from.WhatIsInTheWay) into.WhatIsInTheWay = std::move(from.WhatIsInTheWay);
  if (from.ChangeCount) into.ChangeCount = std::move(from.ChangeCount);
}

}  // namespace

void InstallRecordManager(RecordManager manager) {
  Overlay(InForce(), std::move(manager));
  InstallStatusNote([](std::int16_t status, std::string_view fileName) {
    // Only a refused write or create may have met something in its way.
    if (status != BTR_ACCESS_DENIED && status != BTR_FILE_CREATION_ERROR) return std::string();
    // Looked up when the note is asked for, so a replacement then in force answers.
    return WhatIsInTheWay(std::string(fileName));
  });
}

std::int16_t CallRecordManager(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                               std::uint16_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                               std::int8_t keyNumber) {
  return InForce().Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength,
                        keyNumber);
}

std::int16_t VerifyStorage(const std::string& path, std::string& report) {
  return InForce().Verify(path, report);
}

bool MayWriteFile(const std::string& path) {
  return InForce().MayWrite(path);
}

bool IsFileOrItsSideFile(const std::string& output, const std::string& path) {
  return InForce().IsFileOrItsSideFile(output, path);
}

std::string WhatIsInTheWay(const std::string& path) {
  return InForce().WhatIsInTheWay(path);
}

std::int16_t FileChangeCount(const void* positionBlock, std::uint64_t& count) {
  return InForce().ChangeCount(positionBlock, count);
}

// The table is copied before the overlay changes it. Nested scopes must end in reverse order, or
// an older table comes back too early.
ScopedRecordManager::ScopedRecordManager(RecordManager replacement) : previous_(InForce()) {
  Overlay(InForce(), std::move(replacement));
}

// Replaces the call alone; the empty members leave the others in force.
ScopedRecordManager::ScopedRecordManager(RecordManagerEntry entry)
    : ScopedRecordManager(RecordManager{entry, {}, {}, {}, {}, {}}) {}

ScopedRecordManager::~ScopedRecordManager() {
  // Puts back the whole table, which also undoes an InstallRecordManager made during the scope.
  InForce() = std::move(previous_);
}
