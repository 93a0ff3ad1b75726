// The campaigns' operations on the editor's file through BTRCALL, each the
// way a caller makes it: updates and deletes find their record first, a
// transaction is begun, filled and ended, or aborted on a failure.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "tests/reliability/test_records.h"
#include "tests/support/engine_file.h"

namespace reliability {

using testsupport::EngineFile;

// Records first to last at version 1 into the file at path: 0, or the first
// failure.
std::int16_t InsertRecords(const std::string& path, std::int16_t first, std::int16_t last);
// The editor's file at path with records 1 to count at version 1, closed:
// 0, or the first failure.
std::int16_t MakeFileOfRecords(const std::string& path, std::int16_t count);
std::int16_t DoEffect(EngineFile& file, const Effect& effect);
// One effect alone, or several in one transaction.
std::int16_t DoOperation(EngineFile& file, const Operation& operation);

// Reads record 10 back and checks it: 0, or the failure (2 when the bytes are
// not the record's).
std::int16_t ReadBack(EngineFile& file);

// One operation the fault and allocation sweeps fail call by call.
struct SweptOperation {
  const char* name;
  bool onOpenFile;
  const char* effects;  // what it does to the base file when it works
  std::function<std::int16_t(EngineFile&, const std::string& dir)> run;
};

// Open, insert, update, delete, a transaction, read, stat, create and close.
std::span<const SweptOperation> SweptOperations();

}  // namespace reliability
