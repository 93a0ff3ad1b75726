// The SQL on a file's records table and its statements, each prepared on its
// first use and kept, so that each operation only binds and steps, and an
// open prepares nothing it will not run.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "internal/file_definition.h"
#include "internal/sqlite_handles.h"

namespace recman {

// The reads of one key; SameKey... stay on the key's value and go on by id.
enum Query : std::size_t {
  EqualQuery,
  GreaterQuery,
  GreaterOrEqualQuery,
  LessQuery,
  LessOrEqualQuery,
  FirstQuery,
  LastQuery,
  SameKeyAfterQuery,
  SameKeyBeforeQuery,
  QueryCount,
};

// The statements that name no key.
enum class Sql : std::size_t {
  Insert,
  Update,
  UpdateData,  // when no key changes
  Remove,      // only while the record holds the bytes last read
  RowById,     // data and key columns, for the checks before an update
  CountRows,
  KeptCount,   // format 2's record count
  AddToCount,  // ?1 added to it
  Begin,
  BeginRead,  // deferred: the snapshot comes with the first read
  Commit,
  Rollback,
  DataVersion,
  Count,
};

// Every record with its data and key columns, in id order.
std::string EveryRecordSql(std::size_t keys);

class RecordStatements {
 public:
  RecordStatements() = default;
  // For a file of definition on db, which must outlive the statements.
  RecordStatements(sqlite3* db, const FileDefinition& definition);
  RecordStatements(RecordStatements&&) = default;
  RecordStatements& operator=(RecordStatements&&) = default;

  // The statement, prepared on first use. The SQLite result code.
  int Get(Sql which, const Statement*& statement);
  // The read for query on key, with or without the data column.
  int Read(std::size_t key, Query query, bool withData, const Statement*& statement);
  // A scan of key from a row on, in key order (then id order) forward or
  // backward, with or without the data column: ?1 the key's value, ?2 the
  // row's id. Stepped on while the snapshot stays, it gives the rows that
  // Read's SameKey..., Greater and Less queries would give one by one.
  int Scan(std::size_t key, bool forward, bool withData, Statement*& statement);

 private:
  // What the SQL depends on: each key's flags.
  struct KeyShape {
    bool duplicates = false;
    bool nullable = false;
  };

  sqlite3* db_ = nullptr;
  std::vector<KeyShape> keys_;
  std::array<Statement, static_cast<std::size_t>(Sql::Count)> statements_;
  // Per key: with the data column, then without it, answered from the index
  // alone.
  std::vector<std::array<std::array<Statement, QueryCount>, 2>> queries_;
  // Per key: forward with data, forward without, backward with, backward
  // without.
  std::vector<std::array<Statement, 4>> scans_;
};

}  // namespace recman
