// The SQL on a file's records table and its statements, prepared once when
// the file opens so that each operation only binds and steps.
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

// Every record with its data and key columns, in id order.
std::string EveryRecordSql(std::size_t keys);

class RecordStatements {
 public:
  // Prepares all but the key-only reads. The SQLite result code.
  int PrepareAll(sqlite3* db, const FileDefinition& definition);

  // The read for query on key, with or without the data column; a key-only
  // one is prepared on first use. The SQLite result code.
  int Read(sqlite3* db, const FileDefinition& definition, std::size_t key, Query query,
           bool withData, const Statement*& statement);

  Statement insert;
  Statement update;
  Statement updateData;  // when no key changes
  Statement remove;      // only while the record holds the bytes last read
  Statement rowById;     // data and key columns, for the checks before an update
  Statement count;
  Statement begin;
  Statement beginRead;  // deferred: the snapshot comes with the first read
  Statement commit;
  Statement rollback;

 private:
  std::vector<std::array<Statement, QueryCount>> queries_;
  // The same without the data column, answered from the index alone.
  std::vector<std::array<Statement, QueryCount>> keyOnlyQueries_;
};

}  // namespace recman
