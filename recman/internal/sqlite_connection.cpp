/*
 * Opens SQLite connections and sets them up before a caller gets them. OpenConnection turns the
 * path into a URI, picks the flags by kind, opens through the VFS layer and then runs Configure; a
 * failure at any of these steps closes the handle, so a failed result holds no connection. The
 * helpers that run or prepare SQL hand back SQLite's own codes rather than the engine's statuses.
 */
#include "internal/sqlite_connection.h"

#include <array>
#include <cerrno>

#include "internal/sqlite_status.h"
#include "internal/test_hooks.h"
#include "internal/vfs_layer.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

// The slash stays as it is because it separates folders in a URI's path too; '?', '#' and '%' must
// not pass, since they would start parameters, a fragment or an escape.
bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

int Configure(sqlite3* db, ConnectionKind kind) {
  constexpr std::array<std::pair<int, int>, 6> options{{
      {SQLITE_DBCONFIG_DEFENSIVE, 1},
      {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
      {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
      {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
      {SQLITE_DBCONFIG_DQS_DML, 0},
      {SQLITE_DBCONFIG_DQS_DDL, 0},
  }};
  for (const auto& [option, value] : options) {
    // sqlite3_db_config takes variable arguments, so the null must be given a pointer's type.
    if (const int rc = sqlite3_db_config(db, option, value, static_cast<int*>(nullptr));
        rc != SQLITE_OK)
      return rc;
  }
  // With no waiting, a lock held by someone else comes back at once as SQLITE_BUSY.
  if (const int rc = sqlite3_busy_timeout(db, 0); rc != SQLITE_OK) return rc;
  // Must come before the first read: from then on the connection holds the
  // exclusive lock and keeps the WAL index in its own memory.
  if (kind == ConnectionKind::Exclusive) {
    if (const int rc = Execute(db, "PRAGMA locking_mode=EXCLUSIVE"); rc != SQLITE_OK) return rc;
  }
  // A reader's close, whose index is his own, has nothing to copy into the
  // file and must not try.
  if (kind == ConnectionKind::PrivateIndex) {
    if (const int rc =
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
        rc != SQLITE_OK)
      return rc;
  }
  if (const int rc = Execute(db, "PRAGMA cell_size_check=ON"); rc != SQLITE_OK) return rc;
  if (const int rc = Execute(db, WalSizeLimit); rc != SQLITE_OK) return rc;
  if (const int rc = Execute(db, PageCacheSize); rc != SQLITE_OK) return rc;
  return Execute(db, "PRAGMA synchronous=FULL");
}

}  // namespace

std::string UriForPath(const std::string& path) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  std::size_t start = 0;
  // "file://x" would name a host.
  while (path.size() - start > 1 && path[start] == '/' && path[start + 1] == '/')
    ++start;
  // "//a b?c" loses its first slash and becomes "file:/a%20b%3Fc": '?' is 0x3F, whose halves 3 and
  // 15 pick '3' and 'F'.
  for (std::size_t i = start; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (Unreserved(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += Hex[c >> 4];
      uri += Hex[c & 0x0F];
    }
  }
  return uri;
}

OpenedConnection OpenConnection(const std::string& path, ConnectionKind kind, bool create) {
  OpenedConnection result;
  std::string uri = UriForPath(path);
  // NOMUTEX leaves out SQLite's own locking, so two threads must not use one connection at the
  // same time. EXRESCODE gives the extended codes that StatusFromSqlite tells apart.
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  if (kind == ConnectionKind::Immutable) {
    uri += "?immutable=1";
    flags |= SQLITE_OPEN_READONLY;
  } else if (kind == ConnectionKind::PrivateIndex) {
    // The layer's open reads this parameter back from the name. UriForPath has encoded any '?' in
    // the path, so this one starts the query.
    uri += std::string("?") + PrivateIndexParameter + "=1";
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE;
    if (create) flags |= SQLITE_OPEN_CREATE;
  }
  const std::string vfs = LayeredVfsName(testhooks::VfsName());
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(uri.c_str(), &raw, flags, vfs.empty() ? nullptr : vfs.c_str());
  // SQLite hands back a handle even when the open fails, unless it had no memory for one, so it is
  // owned before rc is looked at. The system's errno must be read from it before the reset closes
  // it.
  result.connection.reset(raw);
  if (rc != SQLITE_OK) {
    const int error = raw != nullptr ? sqlite3_system_errno(raw) : 0;
    result.status = raw == nullptr ? BTR_OUT_OF_MEMORY : OpenStatusFromSqlite(rc, error);
    result.connection.reset();
    return result;
  }
  // The exclusive lock is a write lock, which a descriptor opened for reading
  // cannot take.
  if (kind == ConnectionKind::Exclusive && sqlite3_db_readonly(raw, "main") == 1) {
    result.status = BTR_ACCESS_DENIED;
    result.connection.reset();
    return result;
  }
  if (const int configured = Configure(raw, kind); configured != SQLITE_OK) {
    result.status = OpenStatusFromSqlite(configured, sqlite3_system_errno(raw));
    result.connection.reset();
  }
  return result;
}

int Execute(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int QueryInteger(sqlite3* db, const char* sql, std::int64_t& value) {
  Statement statement;
  if (const int rc = Prepare(db, sql, statement); rc != SQLITE_OK) return rc;
  const int rc = sqlite3_step(statement.get());
  // A query without a row counts as an error, and value is left as it was.
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
  value = sqlite3_column_int64(statement.get(), 0);
  return SQLITE_OK;
}

int Prepare(sqlite3* db, const std::string& sql, Statement& statement) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  // After a failed prepare raw is null, so whatever statement held before is finalized and it ends
  // up empty.
  statement.reset(raw);
  return rc;
}

}  // namespace recman
