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

std::string Select(std::size_t key, bool withData) {
  return std::string(withData ? "SELECT id, data, " : "SELECT id, ") + KeyColumn(key) +
         " FROM records";
}

std::string QuerySql(std::size_t key, Query query, bool withData, bool nullable) {
  const std::string k = KeyColumn(key);
  const std::string select = Select(key, withData);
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
    case SameKeyBeforeQuery:
    case QueryCount:
      break;
  }
  return where + " = ?1 AND id < ?2 ORDER BY id DESC LIMIT 1";
}

std::string ScanSql(std::size_t key, bool forward, bool withData, bool duplicates) {
  const std::string k = KeyColumn(key);
  // A unique key's value alone places a row; with duplicates the id orders
  // the rows of one value, as the index (key, then rowid) holds them.
  const std::string from = duplicates ? "(" + k + ", id) " + (forward ? ">" : "<") + " (?1, ?2)"
                                      : k + (forward ? " > ?1" : " < ?1");
  const std::string order =
      forward ? " ORDER BY " + k + ", id" : " ORDER BY " + k + " DESC, id DESC";
  return Select(key, withData) + " WHERE " + from + order;
}

std::string SqlOf(Sql which, std::size_t keys) {
  switch (which) {
    case Sql::Insert: {
      std::string columns = "INSERT INTO records(data";
      std::string values = ") VALUES(?1";
      for (std::size_t k = 0; k < keys; ++k) {
        // Appended, as KeyColumn is: "?" + ... warns falsely at -O3 (-Wrestrict).
        std::string parameter = "?";
        parameter += std::to_string(k + 2);
        columns += ", " + KeyColumn(k);
        values += ", " + parameter;
      }
      return columns + values + ")";
    }
    case Sql::Update: {
      std::string sql = "UPDATE records SET data = ?1";
      for (std::size_t k = 0; k < keys; ++k) {
        std::string parameter = "?";
        parameter += std::to_string(k + 2);
        sql += ", " + KeyColumn(k) + " = " + parameter;
      }
      return sql + " WHERE id = ?" + std::to_string(keys + 2);
    }
    case Sql::UpdateData:
      return "UPDATE records SET data = ?1 WHERE id = ?2";
    case Sql::Remove:
      return "DELETE FROM records WHERE id = ?1 AND data = ?2";
    case Sql::RowById:
      return "SELECT data" + (keys == 0 ? std::string() : ", " + KeyColumns(keys)) +
             " FROM records WHERE id = ?1";
    case Sql::CountRows:
      return "SELECT count(*) FROM records";
    case Sql::KeptCount:
      return std::string("SELECT seq FROM sqlite_sequence WHERE name = '") + RecordCountRow + "'";
    case Sql::AddToCount:
      return std::string("UPDATE sqlite_sequence SET seq = seq + ?1 WHERE name = '") +
             RecordCountRow + "'";
    case Sql::Begin:
      // Immediate: a write later in the transaction could not take the lock
      // any more once another process has committed since our first read.
      return "BEGIN IMMEDIATE";
    case Sql::BeginRead:
      return "BEGIN";
    case Sql::Commit:
      return "COMMIT";
    case Sql::Rollback:
      return "ROLLBACK";
    case Sql::DataVersion:
    case Sql::Count:
      break;
  }
  return "PRAGMA data_version";
}

}  // namespace

std::string EveryRecordSql(std::size_t keys) {
  return "SELECT id, data" + (keys == 0 ? std::string() : ", " + KeyColumns(keys)) +
         " FROM records ORDER BY id";
}

RecordStatements::RecordStatements(sqlite3* db, const FileDefinition& definition)
    : db_(db), queries_(definition.keys.size()), scans_(definition.keys.size()) {
  for (const KeyDefinition& key : definition.keys)
    keys_.push_back({key.duplicates, key.nullable});
}

int RecordStatements::Get(Sql which, const Statement*& statement) {
  Statement& kept = statements_[static_cast<std::size_t>(which)];
  if (!kept) {
    // A file that may not be written has no write lock to take at the begin.
    const bool readOnly = which == Sql::Begin && sqlite3_db_readonly(db_, "main") != 0;
    if (const int rc = Prepare(db_, readOnly ? "BEGIN" : SqlOf(which, keys_.size()), kept);
        rc != SQLITE_OK)
      return rc;
  }
  statement = &kept;
  return SQLITE_OK;
}

int RecordStatements::Read(std::size_t key, Query query, bool withData,
                           const Statement*& statement) {
  Statement& read = queries_[key][withData ? 0 : 1][query];
  if (!read) {
    if (const int rc = Prepare(db_, QuerySql(key, query, withData, keys_[key].nullable), read);
        rc != SQLITE_OK)
      return rc;
  }
  statement = &read;
  return SQLITE_OK;
}

int RecordStatements::Scan(std::size_t key, bool forward, bool withData, Statement*& statement) {
  Statement& scan = scans_[key][(forward ? 0u : 2u) + (withData ? 0u : 1u)];
  if (!scan) {
    if (const int rc = Prepare(db_, ScanSql(key, forward, withData, keys_[key].duplicates), scan);
        rc != SQLITE_OK)
      return rc;
  }
  statement = &scan;
  return SQLITE_OK;
}

}  // namespace recman
