// Opening and setting up connections. Every SQLite call that opens a file of
// ours goes through here, with the VFS that the test hooks name.
#pragma once

#include <cstdint>
#include <string>

#include "internal/sqlite_handles.h"

namespace recman {

// The most a connection's page cache holds, its bookkeeping included.
// SQLite takes pages as they are read, so a file smaller than this never
// costs more than its own size; an error-message file of all 65,536 records
// is about 16,600 pages of 4 KiB (65 MiB), and fits. (SQLite's default, 2 MB,
// holds a file of about 2,000 records: in a larger one nearly every lookup
// read a page again from the system.)
inline constexpr const char* PageCacheSize = "PRAGMA cache_size=-73728";  // KiB: 72 MiB

// The most a WAL keeps between transactions. SQLite copies it into the file
// at 1,000 pages (about 4 MiB), whoever reads; once a transaction larger
// than this has been copied, the WAL is cut back to it.
inline constexpr const char* WalSizeLimit = "PRAGMA journal_size_limit=8388608";

enum class ConnectionKind {
  // Read-only and immutable: reads the main file only, takes no lock, never
  // looks at a side file. The identifying read, and a reader who may not
  // write the file and finds no WAL (with a FileHold kept for as long).
  Immutable,
  // Read-only, through the WAL beside the file with an index in its own
  // memory (private_index.h), never the shared one: a reader who may not
  // write the file and finds a WAL.
  PrivateIndex,
  Shared,     // read-write when the OS allows; WAL with its shared-memory index
  Exclusive,  // read-write; holds SQLite's exclusive lock from the first read on
};

struct OpenedConnection {
  std::int16_t status = 0;
  Connection connection;
};

// A hardened connection: defensive mode, untrusted schema, no triggers or
// views, cell size checks, busy timeout 0, synchronous FULL, a page cache
// that may hold the whole of a file (PageCacheSize) and a WAL kept within
// WalSizeLimit, through the engine's VFS layer (vfs_layer.h). Nothing is
// read yet. create also makes the file when it is missing.
OpenedConnection OpenConnection(const std::string& path, ConnectionKind kind, bool create = false);

// The URI SQLite is given for a path: every byte that could mean something in
// a URI is percent-encoded, so no path can add parameters of its own.
std::string UriForPath(const std::string& path);

// Runs SQL of our own making, without results. The SQLite result code.
int Execute(sqlite3* db, const char* sql);
// The first column of the first row as an integer. The SQLite result code.
int QueryInteger(sqlite3* db, const char* sql, std::int64_t& value);
int Prepare(sqlite3* db, const std::string& sql, Statement& statement);

}  // namespace recman
