// The database inside every record-manager file: what it holds and how it
// is checked before anything is trusted.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>

#include "internal/file_definition.h"

namespace recman {

inline constexpr int DatabasePageSize = 4096;

// The column of key number k in table records.
std::string KeyColumn(std::size_t key);

// The row of sqlite_sequence in which a file of format 2 keeps its live
// record count, beside the one SQLite keeps for the records' ids. Every
// write that adds or removes a record changes it in the same transaction.
inline constexpr const char* RecordCountRow = "record count";

// Creates tables and indexes, stores the definition and a record count of
// 0, in the caller's transaction. The SQLite result code.
int CreateSchema(sqlite3* db, const FileDefinition& definition);
// Removes everything CreateSchema made. The SQLite result code.
int DropSchema(sqlite3* db);

// Whether SQLite's header of a file (its first 100 bytes) says that it is
// one of ours: a database in WAL mode with our application id and a format
// version this build reads. Says nothing of the rest, which ReadAndCheck
// checks.
bool HeaderClaimsOurs(std::span<const std::uint8_t, 100> header);

// Reads and checks the file: application id, format version, the stored
// definition and a schema that is exactly ours. 0 with the definition and
// whether the file keeps its record count (format 2; format 1, written by
// earlier builds, is counted), 30 for anything else, or the status of a
// failed read (busy, I/O).
std::int16_t ReadAndCheck(sqlite3* db, FileDefinition& definition, bool* countKept = nullptr);

// Whether no record number is left for an insert: records are numbered by
// AUTOINCREMENT, which gives up (SQLITE_FULL, as for a full disk) once its
// sequence or a record's number stands at 2^63 - 1, or when the sequence
// is no whole number (damage). The SQLite result code.
int NumbersRunOut(sqlite3* db, bool& runOut);

}  // namespace recman
