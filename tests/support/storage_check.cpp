/*
 * Prepares one statement, steps it once and closes everything again; a failure comes back as
 * SQLite's message in place of a value.
 */
#include "tests/support/storage_check.h"

#include <sqlite3.h>

#include <memory>

namespace testsupport {
namespace {

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

}  // namespace

std::string QueryText(const std::string& path, const std::string& sql) {
  sqlite3* raw = nullptr;
  // Read-write, so that its close tidies the WAL away like the engine's.
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  std::unique_ptr<sqlite3, Closer> db(raw);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db.get());
  std::string result = "no row";
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    // The text belongs to the statement, so it is copied before sqlite3_finalize; an SQL NULL
    // becomes an empty string.
    result = text == nullptr ? "" : reinterpret_cast<const char*>(text);
  } else {
    result = sqlite3_errmsg(db.get());
  }
  sqlite3_finalize(statement);
  return result;
}

std::string IntegrityCheck(const std::string& path) {
  // A damaged file can give several rows, of which the first is returned.
  return QueryText(path, "PRAGMA integrity_check");
}

}  // namespace testsupport
