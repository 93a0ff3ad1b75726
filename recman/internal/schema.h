// The database inside every record-manager file: what it holds and how it
// is checked before anything is trusted.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "internal/file_definition.h"

namespace recman {

inline constexpr int DatabasePageSize = 4096;

// The column of key number k in table records.
std::string KeyColumn(std::size_t key);

// Creates tables and indexes and stores the definition, in the caller's
// transaction. The SQLite result code.
int CreateSchema(sqlite3* db, const FileDefinition& definition);
// Removes everything CreateSchema made. The SQLite result code.
int DropSchema(sqlite3* db);

// Reads and checks the file: application id, format version, the stored
// definition and a schema that is exactly ours. 0 with the definition, 30
// for anything else, or the status of a failed read (busy, I/O).
std::int16_t ReadAndCheck(sqlite3* db, FileDefinition& definition);

// Whether no record number is left for an insert: records are numbered by
// AUTOINCREMENT, which gives up (SQLITE_FULL, as for a full disk) once its
// sequence or a record's number stands at 2^63 - 1, or when the sequence
// is no whole number (damage). The SQLite result code.
int NumbersRunOut(sqlite3* db, bool& runOut);

}  // namespace recman
