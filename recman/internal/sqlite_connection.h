// Opening and setting up connections. Every SQLite call that opens a file of
// ours goes through here, with the VFS that the test hooks name.
#pragma once

#include <cstdint>
#include <string>

#include "internal/sqlite_handles.h"

namespace recman {

enum class ConnectionKind {
  // Read-only and immutable: reads the main file only, takes no lock, never
  // looks at a side file. The identifying read, and a reader who may not
  // write the file and finds no WAL (with a FileHold kept for as long).
  Immutable,
  // Read-only, through the WAL and the index beside the file as they are:
  // a reader who may not write the file, while a writer has them.
  Reader,
  Shared,     // read-write when the OS allows; WAL with its shared-memory index
  Exclusive,  // read-write; holds SQLite's exclusive lock from the first read on
};

struct OpenedConnection {
  std::int16_t status = 0;
  Connection connection;
};

// A hardened connection: defensive mode, untrusted schema, no triggers or
// views, cell size checks, busy timeout 0, synchronous FULL. A shared one
// checkpoints its WAL into the file only while no reader holds the file
// (FileHold). Nothing is read yet. create also makes the file when it is
// missing.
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
