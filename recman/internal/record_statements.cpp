/*
 * Builds the SQL for a records table that has an id, a data column and one column per key, and
 * prepares it into the handles the store binds and steps. PrepareAll prepares the statements that
 * belong to no single key and then each key's nine reads with data; Read hands those out and
 * prepares a read without data when it is first asked for. PrepareAll must run first, since it
 * sizes the arrays that Read indexes. Parameter numbers are set here and must match the store's
 * binds.
 */
#include "internal/record_statements.h"

#include <utility>

#include "internal/schema.h"
#include "internal/sqlite_connection.h"

namespace recman {
namespace {

std::string KeyColumns(std::size_t keys) {
  std::string columns;
  for (std::size_t k = 0; k < keys; ++k)
    columns += (k == 0 ? "" : ", ") + KeyColumn(k);
  return columns;
}

// FindWith takes the columns by position: id, data, key, or id, key without data. The id in the
// order settles equal keys: with (5, id 1), (5, id 2) and (7, id 3), the greater-than read on 4
// gives id 1 and the less-than read on 7 gives id 2.
std::string QuerySql(std::size_t key, Query query, bool withData, bool nullable) {
  const std::string k = KeyColumn(key);
  const std::string select =
      std::string(withData ? "SELECT id, data, " : "SELECT id, ") + k + " FROM records";
  const std::string where = select + " WHERE " + k;
  const std::string ascending = " ORDER BY " + k + ", id LIMIT 1";
  const std::string descending = " ORDER BY " + k + " DESC, id DESC LIMIT 1";
  // Only a key with the null flag has rows left out of it (NULL); without
  // the condition the first and last rows are the index's ends, not a seek.
  const std::string ends = nullable ? where + " IS NOT NULL" : select;
  switch (query) {
    case EqualQuery:
      return where + " = ?1 ORDER BY id LIMIT 1";
    case GreaterQuery:
      return where + " > ?1" + ascending;
    case GreaterOrEqualQuery:
      return where + " >= ?1" + ascending;
    case LessQuery:
      return where + " < ?1" + descending;
    case LessOrEqualQuery:
      return where + " <= ?1" + descending;
    case FirstQuery:
      return ends + ascending;
    case LastQuery:
      return ends + descending;
    case SameKeyAfterQuery:
      return where + " = ?1 AND id > ?2 ORDER BY id LIMIT 1";
    // SameKeyBeforeQuery is answered by the return below the switch, so each path gives back a
    // string.
    case SameKeyBeforeQuery:
    case QueryCount:
      break;
  }
  return where + " = ?1 AND id < ?2 ORDER BY id DESC LIMIT 1";
}

}  // namespace

std::string EveryRecordSql(std::size_t keys) {
  return "SELECT id, data" + (keys == 0 ? std::string() : ", " + KeyColumns(keys)) +
         " FROM records ORDER BY id";
}

int RecordStatements::PrepareAll(sqlite3* db, const FileDefinition& definition) {
  const std::size_t keys = definition.keys.size();
  std::string insertSql = "INSERT INTO records(data";
  std::string values = ") VALUES(?1";
  std::string updateSql = "UPDATE records SET data = ?1";
  // With two keys the insert takes data as ?1 and the keys as ?2 and ?3; the update takes the same
  // and the id as ?4. With none the update's id is ?2.
  for (std::size_t k = 0; k < keys; ++k) {
    // Appended, as KeyColumn is: "?" + ... warns falsely at -O3 (-Wrestrict).
    std::string parameter = "?";
    parameter += std::to_string(k + 2);
    insertSql += ", " + KeyColumn(k);
    values += ", " + parameter;
    updateSql += ", " + KeyColumn(k) + " = " + parameter;
  }
  updateSql += " WHERE id = ?" + std::to_string(keys + 2);
  const std::string rowByIdSql = "SELECT data" +
                                 (keys == 0 ? std::string() : ", " + KeyColumns(keys)) +
                                 " FROM records WHERE id = ?1";
  // sqlite3_db_readonly also answers -1, for an unknown database name; that counts as read-only
  // here.
  const bool readOnly = sqlite3_db_readonly(db, "main") != 0;
  const std::pair<std::string, Statement*> statements[] = {
      {insertSql + values + ")", &insert},
      {updateSql, &update},
      {"UPDATE records SET data = ?1 WHERE id = ?2", &updateData},
      {"DELETE FROM records WHERE id = ?1 AND data = ?2", &remove},
      {rowByIdSql, &rowById},
      {"SELECT count(*) FROM records", &count},
      // Immediate: a write later in the transaction could not take the lock
      // any more once another process has committed since our first read.
      {readOnly ? "BEGIN" : "BEGIN IMMEDIATE", &begin},
      {"BEGIN", &beginRead},
      {"COMMIT", &commit},
      {"ROLLBACK", &rollback},
  };
  for (const auto& [sql, statement] : statements) {
    if (const int rc = Prepare(db, sql, *statement); rc != SQLITE_OK) return rc;
  }
  queries_.resize(keys);
  keyOnlyQueries_.resize(keys);
  for (std::size_t k = 0; k < keys; ++k) {
    for (std::size_t q = 0; q < QueryCount; ++q) {
      if (const int rc =
              Prepare(db, QuerySql(k, static_cast<Query>(q), true, definition.keys[k].nullable),
                      queries_[k][q]);
          rc != SQLITE_OK)
        return rc;
    }
  }
  return SQLITE_OK;
}

// The pointer given out leads into these arrays, so it holds only until they are resized or
// destroyed. key must be in range; FindNow checks it.
int RecordStatements::Read(sqlite3* db, const FileDefinition& definition, std::size_t key,
                           Query query, bool withData, const Statement*& statement) {
  Statement& read = withData ? queries_[key][query] : keyOnlyQueries_[key][query];
  if (!read) {
    if (const int rc =
            Prepare(db, QuerySql(key, query, withData, definition.keys[key].nullable), read);
        rc != SQLITE_OK)
      return rc;
  }
  statement = &read;
  return SQLITE_OK;
}

}  // namespace recman
