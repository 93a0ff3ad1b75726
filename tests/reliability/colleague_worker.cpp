// A colleague in a folder shared with the file's owner, who may only read
// the file: one who forges, and one who reads while the owner writes.
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_modes.h"
#include "tests/support/engine_file.h"
#include "tests/support/line_child.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using testsupport::SayToParent;

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

int Fail(const std::string& what) {
  SayToParent("fail " + what);
  return 3;
}

}  // namespace

int RunForger(const std::string& path, std::int16_t number) {
  if (!DropPrivileges()) return Fail("drop");
  // Byte for byte the owner's file, so that its WAL fits the owner's too.
  const std::string copy = path + ".copy";
  std::error_code error;
  if (!fs::copy_file(path, copy, error)) return Fail("copy " + error.message());
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    return Fail("open");
  std::unique_ptr<sqlite3, Closer> db(raw);
  sqlite3_exec(raw, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
  const testsupport::Record forged = testsupport::RecordOf(number, "FORGED", "forged text");
  sqlite3_stmt* update = nullptr;
  const std::uint8_t key[2] = {static_cast<std::uint8_t>((number >> 8) ^ 0x80),
                               static_cast<std::uint8_t>(number & 0xFF)};
  if (sqlite3_prepare_v2(raw, "UPDATE records SET data = ?1 WHERE k0 = ?2", -1, &update, nullptr) !=
      SQLITE_OK)
    return Fail("prepare");
  sqlite3_bind_blob(update, 1, forged.data(), static_cast<int>(forged.size()), SQLITE_STATIC);
  sqlite3_bind_blob(update, 2, key, 2, SQLITE_STATIC);
  const int rc = sqlite3_step(update);
  sqlite3_finalize(update);
  if (rc != SQLITE_DONE || sqlite3_changes(raw) != 1) return Fail("update");
  // The WAL while the copy's connection still holds it, before any close
  // could copy it into the copy.
  if (!fs::copy_file(copy + "-wal", path + "-wal", error)) return Fail("plant " + error.message());
  SayToParent("forged");
  return 0;
}

int RunReader(const std::string& path) {
  if (!DropPrivileges()) return Fail("drop");
  SayToParent("user " + std::to_string(geteuid()));
  testsupport::EngineFile file;
  SayToParent("open " + std::to_string(file.Open(path)));
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "read") {
      const FileReading reading = ReadContents(file);
      SayToParent("read " + std::to_string(reading.status) + " " + std::to_string(reading.damaged) +
                  " " + Describe(reading.contents));
    } else if (line == "close") {
      SayToParent("close " + std::to_string(file.Close()));
    } else {
      SayToParent("unknown " + line);
    }
  }
  return 0;
}

}  // namespace reliability
