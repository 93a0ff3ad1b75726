// The campaigns' operations on the editor's file through BTRCALL, each the
// way a caller makes it: updates and deletes find their record first, a
// transaction is begun, filled and ended, or aborted on a failure.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/recman/engine_client.h"
#include "tests/reliability/test_records.h"

namespace reliability {

std::array<std::uint8_t, 2> KeyOf(std::int16_t key);
std::int16_t Transaction(std::uint16_t operation);
// The record of key into record: 0, 4, or a failure.
std::int16_t GetEqual(recmantest::EngineFile& file, std::int16_t key,
                      std::vector<std::uint8_t>& record);
// Insert (2) or update (3) of RecordFor(key, version).
std::int16_t Write(recmantest::EngineFile& file, std::uint16_t operation, std::int16_t key,
                   std::uint32_t version);
// The editor's file at path with records 1 to count at version 1, closed:
// 0, or the first failure.
std::int16_t MakeFileOfRecords(const std::string& path, std::int16_t count);
std::int16_t DoEffect(recmantest::EngineFile& file, const Effect& effect);
// One effect alone, or several in one transaction.
std::int16_t DoOperation(recmantest::EngineFile& file, const Operation& operation);

// Reads record 10 back and checks it: 0, or the failure (2 when the bytes are
// not the record's).
std::int16_t ReadBack(recmantest::EngineFile& file);

// One operation the fault and allocation sweeps fail call by call.
struct SweptOperation {
  const char* name;
  bool onOpenFile;
  const char* effects;  // what it does to the base file when it works
  std::function<std::int16_t(recmantest::EngineFile&, const std::string& dir)> run;
};

// Open, insert, update, delete, a transaction, read, stat, create and close.
std::span<const SweptOperation> SweptOperations();

}  // namespace reliability
