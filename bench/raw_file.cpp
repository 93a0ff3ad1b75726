/*
 * Opens an existing SQLite file and serves single-record reads, writes and transactions on its
 * records table through statements compiled once in the constructor. A call binds its arguments to
 * one of them, steps it, copies out what it needs and resets it, ready for the next call. The
 * statements are shared by all calls on the object, so calls must not overlap, and Ready must be
 * true before the first. Two free functions use connections of their own: InsertOnce adds one
 * record, SameRecords walks two files side by side.
 */
#include "raw_file.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace bench {
namespace {

// Binds without a copy: SQLite keeps the pointer, so the bytes must stay in place until the
// statement has been stepped. Callers here step before they return, and the next call binds again
// before it steps.
void Bind(sqlite3_stmt* statement, int parameter, std::span<const std::uint8_t> bytes) {
  sqlite3_bind_blob(statement, parameter, bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_STATIC);
}

// Copies the shorter of the stored value and the buffer; bytes of out past the stored size keep
// their old content. The column pointer dies with the next step or reset, so this must come before
// either.
void CopyColumn(sqlite3_stmt* statement, int column, std::span<std::uint8_t> out) {
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  std::memcpy(out.data(), sqlite3_column_blob(statement, column), std::min(size, out.size()));
}

// The engine's page cache: up to 72 MiB, which holds a whole file.
constexpr const char* PageCache = "PRAGMA cache_size=-73728";

}  // namespace

RawFile::RawFile(const std::string& path) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // Owned before rc is looked at, because SQLite can hand back a handle even when the open fails,
  // and that one has to be closed too.
  db_.reset(db);
  if (rc != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, PageCache, nullptr, nullptr, nullptr) != SQLITE_OK)
    return;
  // Column order is a contract: Read takes the record from column 1 and the key from column 2,
  // KeyOnly takes the key from column 1.
  const std::pair<const char*, Statement*> statements[] = {
      {"SELECT id, data, k0 FROM records WHERE k0 = ?1", &equal_},
      // The index holds the key and the id: the table is never read.
      {"SELECT id, k0 FROM records WHERE k0 = ?1", &keyOnly_},
      {"SELECT id, data, k0 FROM records WHERE k0 > ?1 ORDER BY k0 LIMIT 1", &next_},
      {"SELECT id, data, k0 FROM records WHERE k0 < ?1 ORDER BY k0 DESC LIMIT 1", &previous_},
      {"SELECT id, data, k0 FROM records ORDER BY k0 LIMIT 1", &first_},
      {"SELECT id, data, k0 FROM records ORDER BY k0 DESC LIMIT 1", &last_},
      {"INSERT INTO records(data, k0) VALUES(?1, ?2)", &insert_},
      {"UPDATE records SET data = ?1 WHERE id = ?2", &update_},
      {"DELETE FROM records WHERE k0 = ?1", &delete_},
      {"SELECT id FROM records WHERE k0 = ?1", &idOf_},
      {"BEGIN IMMEDIATE", &begin_},
      {"COMMIT", &commit_},
  };
  for (const auto& [sql, statement] : statements) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK)
      return;
    // Kept one at a time: if a later statement fails to compile, the earlier ones are still
    // finalized with the object, the rest stay null and ready_ stays false.
    statement->reset(prepared);
  }
  ready_ = true;
}

// Without a row, data and key are left as they were, and an error looks the same as no row. The
// reset comes after the copies because it ends the read and invalidates the column pointers.
bool RawFile::Read(sqlite3_stmt* statement, std::span<std::uint8_t> data,
                   std::array<std::uint8_t, 2>& key) {
  const bool found = sqlite3_step(statement) == SQLITE_ROW;
  if (found) {
    CopyColumn(statement, 1, data);
    CopyColumn(statement, 2, key);
  }
  sqlite3_reset(statement);
  return found;
}

// For statements that yield no rows. Done means the statement ran, not that it touched a row:
// deleting an absent key is true as well.
bool RawFile::Run(sqlite3_stmt* statement) {
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  return done;
}

bool RawFile::Equal(std::span<const std::uint8_t> key, std::span<std::uint8_t> data,
                    std::array<std::uint8_t, 2>& found) {
  Bind(equal_.get(), 1, key);
  return Read(equal_.get(), data, found);
}

// Does not go through Read, since this statement has no data column and its key sits one column
// earlier.
bool RawFile::KeyOnly(std::span<const std::uint8_t> key, std::array<std::uint8_t, 2>& found) {
  Bind(keyOnly_.get(), 1, key);
  const bool row = sqlite3_step(keyOnly_.get()) == SQLITE_ROW;
  if (row) CopyColumn(keyOnly_.get(), 1, found);
  sqlite3_reset(keyOnly_.get());
  return row;
}

// The key goes in as the position and comes out as that of the row found, so repeated calls walk
// the file. At the end it is unchanged. The comparison is strict, so the row just read is not
// returned again.
bool RawFile::Next(std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> data) {
  // The key is overwritten by the row read: SQLite takes its own copy.
  sqlite3_bind_blob(next_.get(), 1, key.data(), 2, SQLITE_TRANSIENT);
  return Read(next_.get(), data, key);
}

bool RawFile::Previous(std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> data) {
  sqlite3_bind_blob(previous_.get(), 1, key.data(), 2, SQLITE_TRANSIENT);
  return Read(previous_.get(), data, key);
}

bool RawFile::First(std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> data) {
  return Read(first_.get(), data, key);
}

bool RawFile::Last(std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> data) {
  return Read(last_.get(), data, key);
}

bool RawFile::Insert(std::span<const std::uint8_t> record, std::span<const std::uint8_t> key) {
  Bind(insert_.get(), 1, record);
  Bind(insert_.get(), 2, key);
  return Run(insert_.get());
}

// An UPDATE that matches no id still finishes normally, so the change count tells a missing id
// from a written one. Only data is set; k0 keeps its value.
bool RawFile::Update(std::int64_t id, std::span<const std::uint8_t> record) {
  Bind(update_.get(), 1, record);
  sqlite3_bind_int64(update_.get(), 2, id);
  return Run(update_.get()) && sqlite3_changes(db_.get()) == 1;
}

bool RawFile::Delete(std::span<const std::uint8_t> key) {
  Bind(delete_.get(), 1, key);
  return Run(delete_.get());
}

// Returns 0 both for an absent key and for a failed step; otherwise the id that Update takes.
std::int64_t RawFile::IdOf(std::span<const std::uint8_t> key) {
  Bind(idOf_.get(), 1, key);
  const std::int64_t id =
      sqlite3_step(idOf_.get()) == SQLITE_ROW ? sqlite3_column_int64(idOf_.get(), 0) : 0;
  sqlite3_reset(idOf_.get());
  return id;
}

bool InsertOnce(const std::string& path, std::span<const std::uint8_t> record,
                std::span<const std::uint8_t> key) {
  sqlite3* opened = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
  // Declared before the statement, so on return the statement is finalized first and the
  // connection closed after it.
  const std::unique_ptr<sqlite3, ConnectionCloser> db(opened);
  if (rc != SQLITE_OK ||
      sqlite3_exec(opened, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(opened, "INSERT INTO records(data, k0) VALUES(?1, ?2)", -1, &prepared,
                         nullptr) != SQLITE_OK)
    return false;
  const Statement insert(prepared);
  Bind(prepared, 1, record);
  Bind(prepared, 2, key);
  return sqlite3_step(prepared) == SQLITE_DONE;
}

bool SameRecords(const std::string& a, const std::string& b) {
  // Members are destroyed in reverse order, so rows is finalized before its db closes.
  struct Side {
    std::unique_ptr<sqlite3, ConnectionCloser> db;
    Statement rows;
  };
  Side sides[2];
  const std::string* paths[] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(paths[i]->c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    sides[i].db.reset(opened);
    sqlite3_stmt* prepared = nullptr;
    if (rc != SQLITE_OK || sqlite3_prepare_v2(opened, "SELECT data, k0 FROM records ORDER BY k0",
                                              -1, &prepared, nullptr) != SQLITE_OK)
      return false;
    sides[i].rows.reset(prepared);
  }
  const auto column = [](sqlite3_stmt* statement, int c) {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, c));
    return std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(statement, c));
  };
  for (;;) {
    const int first = sqlite3_step(sides[0].rows.get());
    const int second = sqlite3_step(sides[1].rows.get());
    // With three rows against four, the fourth steps give done and row, which differ. Two equal
    // errors pass this test and are caught below.
    if (first != second) return false;
    if (first == SQLITE_DONE) return true;
    if (first != SQLITE_ROW) return false;
    for (int c = 0; c < 2; ++c) {
      if (column(sides[0].rows.get(), c) != column(sides[1].rows.get(), c)) return false;
    }
  }
}

// IMMEDIATE takes the write lock here rather than at the first write. Writes up to Commit then
// share one transaction.
bool RawFile::Begin() {
  return Run(begin_.get());
}

bool RawFile::Commit() {
  return Run(commit_.get());
}

}  // namespace bench
