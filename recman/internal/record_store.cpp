#include "internal/record_store.h"

#include <algorithm>
#include <cstring>

#include "internal/file_system.h"
#include "internal/key_encoding.h"
#include "internal/schema.h"
#include "internal/sqlite_status.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

void BindBlob(sqlite3_stmt* statement, int parameter, std::span<const std::uint8_t> bytes) {
  // A null pointer would bind NULL, not an empty BLOB.
  if (bytes.empty())
    sqlite3_bind_zeroblob(statement, parameter, 0);
  else
    sqlite3_bind_blob(statement, parameter, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_STATIC);
}

void ColumnBytes(sqlite3_stmt* statement, int column, std::vector<std::uint8_t>& out) {
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  if (bytes == nullptr)
    out.clear();
  else
    out.assign(bytes, bytes + size);
}

bool SameColumnValue(sqlite3_stmt* statement, int column, bool isNull,
                     const std::vector<std::uint8_t>& value) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return isNull;
  if (isNull) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  return size == value.size() && (size == 0 || std::memcmp(bytes, value.data(), size) == 0);
}

std::string KeyColumns(std::size_t keys) {
  std::string columns;
  for (std::size_t k = 0; k < keys; ++k)
    columns += (k == 0 ? "" : ", ") + KeyColumn(k);
  return columns;
}

}  // namespace

std::string RecordStore::QuerySql(std::size_t key, Query query, bool withData, bool nullable) {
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
    case SameKeyBeforeQuery:
    case QueryCount:
      break;
  }
  return where + " = ?1 AND id < ?2 ORDER BY id DESC LIMIT 1";
}

namespace {

std::int16_t ReadJournalMode(sqlite3* db, std::string& mode) {
  Statement statement;
  if (const int rc = Prepare(db, "PRAGMA journal_mode", statement); rc != SQLITE_OK)
    return StatusFromSqlite(rc);
  const int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
  const auto* text = sqlite3_column_text(statement.get(), 0);
  mode = text == nullptr ? "" : reinterpret_cast<const char*>(text);
  return BTR_SUCCESS;
}

}  // namespace

namespace {

std::int16_t CheckMainFileAlone(const std::string& path) {
  OpenedConnection opened = OpenConnection(path, ConnectionKind::Probe);
  if (opened.status != BTR_SUCCESS) return opened.status;
  FileDefinition ignored;
  return ReadAndCheck(opened.connection.get(), ignored);
}

std::int16_t CheckWithWal(const std::string& path) {
  OpenedConnection opened = OpenConnection(path, ConnectionKind::Exclusive);
  if (opened.status != BTR_SUCCESS) return opened.status;
  sqlite3* db = opened.connection.get();
  // Only to decide: its close must write nothing into the file.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  FileDefinition ignored;
  return ReadAndCheck(db, ignored);
}

}  // namespace

std::int16_t RecordStore::Probe(const std::string& path) {
  // The engine never writes a rollback journal: one beside the file belongs
  // to another database, and SQLite would play it back into this one.
  if (NonEmptyFileBeside(path, "-journal")) return BTR_NOT_OUR_FILE;
  const std::int16_t checked = CheckMainFileAlone(path);
  if (checked != BTR_SUCCESS && checked != BTR_NOT_OUR_FILE) return checked;
  // With a WAL beside it the file alone does not say enough: during a
  // checkpoint, or after a crash in one, it is a mix of old and new pages
  // that only the WAL makes whole, and the WAL may not even be its own. The
  // WAL decides: read through the index beside it by the connection that is
  // kept, which leaves a file it refuses as it was; with no index there, by
  // a connection that keeps its index in memory, so nothing is created.
  if (!NonEmptyFileBeside(path, "-wal")) return checked;
  int error = 0;
  if (LookUpName(path + "-shm", error) == NameUse::Taken) return BTR_SUCCESS;
  return CheckWithWal(path);
}

std::int16_t RecordStore::Open(const std::string& path, ConnectionKind kind,
                               std::unique_ptr<RecordStore>& store) {
  OpenedConnection opened = OpenConnection(path, kind);
  if (opened.status != BTR_SUCCESS) return opened.status;
  sqlite3* db = opened.connection.get();
  FileDefinition definition;
  if (const std::int16_t status = ReadAndCheck(db, definition); status != BTR_SUCCESS) {
    // A refused file is left as it was: its close must not checkpoint a WAL
    // that may not even belong to it into the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
    return status;
  }
  // The open scheme rests on WAL: a WAL connection holds a shared lock for as
  // long as it is open. A file switched to another journal mode (with the
  // shell, or by damage to its header) is not in the form this engine
  // writes, and switching it back would change it by opening it.
  std::string mode;
  if (const std::int16_t status = ReadJournalMode(db, mode); status != BTR_SUCCESS) return status;
  if (mode != "wal") return BTR_NOT_OUR_FILE;
  std::unique_ptr<RecordStore> opening(
      new RecordStore(std::move(opened.connection), std::move(definition)));
  if (const int rc = opening->PrepareAll(); rc != SQLITE_OK) return OpenStatusFromSqlite(rc, 0);
  store = std::move(opening);
  return BTR_SUCCESS;
}

RecordStore::RecordStore(Connection connection, FileDefinition definition)
    : connection_(std::move(connection)),
      definition_(std::move(definition)),
      keyValues_(definition_.keys.size()),
      keyIsNull_(definition_.keys.size()) {}

RecordStore::~RecordStore() = default;

bool RecordStore::ReadOnly() const {
  return sqlite3_db_readonly(connection_.get(), "main") != 0;
}

int RecordStore::PrepareAll() {
  sqlite3* db = connection_.get();
  const std::size_t keys = definition_.keys.size();
  std::string insert = "INSERT INTO records(data";
  std::string values = ") VALUES(?1";
  std::string update = "UPDATE records SET data = ?1";
  for (std::size_t k = 0; k < keys; ++k) {
    const std::string parameter = "?" + std::to_string(k + 2);
    insert += ", " + KeyColumn(k);
    values += ", " + parameter;
    update += ", " + KeyColumn(k) + " = " + parameter;
  }
  update += " WHERE id = ?" + std::to_string(keys + 2);
  const std::string keysById = "SELECT " + (keys == 0 ? std::string("id") : KeyColumns(keys)) +
                               " FROM records WHERE id = ?1";
  const bool readOnly = ReadOnly();
  const std::pair<std::string, Statement*> statements[] = {
      {insert + values + ")", &insert_},
      {update, &update_},
      {"UPDATE records SET data = ?1 WHERE id = ?2", &updateData_},
      {"DELETE FROM records WHERE id = ?1", &delete_},
      {keysById, &keysById_},
      {"SELECT count(*) FROM records", &count_},
      // Immediate: a write later in the transaction could not take the lock
      // any more once another process has committed since our first read.
      {readOnly ? "BEGIN" : "BEGIN IMMEDIATE", &begin_},
      {"COMMIT", &commit_},
      {"ROLLBACK", &rollback_},
  };
  for (const auto& [sql, statement] : statements) {
    if (const int rc = Prepare(db, sql, *statement); rc != SQLITE_OK) return rc;
  }
  queries_.resize(keys);
  keyOnlyQueries_.resize(keys);
  for (std::size_t k = 0; k < keys; ++k) {
    for (std::size_t q = 0; q < QueryCount; ++q) {
      if (const int rc =
              Prepare(db, QuerySql(k, static_cast<Query>(q), true, definition_.keys[k].nullable),
                      queries_[k][q]);
          rc != SQLITE_OK)
        return rc;
    }
  }
  return SQLITE_OK;
}

std::int16_t RecordStore::Status(int resultCode) const {
  return StatusFromSqlite(resultCode);
}

int RecordStore::Run(const Statement& statement) {
  StatementUse use(statement);
  const int rc = sqlite3_step(use.get());
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

void RecordStore::EncodeKeys(std::span<const std::uint8_t> record) {
  for (std::size_t k = 0; k < definition_.keys.size(); ++k) {
    const KeyDefinition& key = definition_.keys[k];
    KeyValueFromRecord(key, record, scratch_);
    auto encoded = EncodeKey(key, definition_.collatingTable, scratch_);
    keyIsNull_[k] = !encoded.has_value();
    if (encoded) keyValues_[k] = std::move(*encoded);
  }
}

void RecordStore::BindKeys(sqlite3_stmt* statement, int firstParameter) {
  for (std::size_t k = 0; k < definition_.keys.size(); ++k) {
    const int parameter = firstParameter + static_cast<int>(k);
    if (keyIsNull_[k])
      sqlite3_bind_null(statement, parameter);
    else
      BindBlob(statement, parameter, keyValues_[k]);
  }
}

std::int16_t RecordStore::Count(std::uint64_t& count) {
  StatementUse use(count_);
  const int rc = sqlite3_step(use.get());
  if (rc != SQLITE_ROW) return Status(rc);
  count =
      static_cast<std::uint64_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(use.get(), 0)));
  return BTR_SUCCESS;
}

std::int16_t RecordStore::Insert(std::span<const std::uint8_t> record, std::int64_t& id) {
  EncodeKeys(record);
  StatementUse use(insert_);
  BindBlob(use.get(), 1, record);
  BindKeys(use.get(), 2);
  const int rc = sqlite3_step(use.get());
  if (rc != SQLITE_DONE) return Status(rc);
  id = sqlite3_last_insert_rowid(connection_.get());
  return BTR_SUCCESS;
}

std::int16_t RecordStore::Update(std::int64_t id, std::span<const std::uint8_t> record) {
  if (inTransaction_) return UpdateChecked(id, record);
  // The check and the write must see the same row.
  if (const int rc = Run(begin_); rc != SQLITE_OK) return Status(rc);
  const std::int16_t status = UpdateChecked(id, record);
  if (status == BTR_SUCCESS) {
    if (const int rc = Run(commit_); rc != SQLITE_OK) {
      if (sqlite3_get_autocommit(connection_.get()) == 0) Run(rollback_);
      return Status(rc);
    }
    return status;
  }
  if (sqlite3_get_autocommit(connection_.get()) == 0) Run(rollback_);
  return status;
}

std::int16_t RecordStore::UpdateChecked(std::int64_t id, std::span<const std::uint8_t> record) {
  EncodeKeys(record);
  bool keysChange = false;
  {
    StatementUse use(keysById_);
    sqlite3_bind_int64(use.get(), 1, id);
    const int rc = sqlite3_step(use.get());
    if (rc == SQLITE_DONE) return BTR_RECORD_CHANGED;
    if (rc != SQLITE_ROW) return Status(rc);
    for (std::size_t k = 0; k < definition_.keys.size(); ++k) {
      if (SameColumnValue(use.get(), static_cast<int>(k), keyIsNull_[k], keyValues_[k])) continue;
      if (!definition_.keys[k].modifiable) return BTR_KEY_NOT_MODIFIABLE;
      keysChange = true;
    }
  }
  if (!keysChange) {
    // SQLite rewrites the index page of every key column set, even to the
    // value it holds: one page less to write and sync.
    StatementUse use(updateData_);
    BindBlob(use.get(), 1, record);
    sqlite3_bind_int64(use.get(), 2, id);
    const int rc = sqlite3_step(use.get());
    if (rc != SQLITE_DONE) return Status(rc);
    return sqlite3_changes(connection_.get()) == 0 ? BTR_RECORD_CHANGED : BTR_SUCCESS;
  }
  StatementUse use(update_);
  BindBlob(use.get(), 1, record);
  BindKeys(use.get(), 2);
  sqlite3_bind_int64(use.get(), static_cast<int>(definition_.keys.size()) + 2, id);
  const int rc = sqlite3_step(use.get());
  if (rc != SQLITE_DONE) return Status(rc);
  return sqlite3_changes(connection_.get()) == 0 ? BTR_RECORD_CHANGED : BTR_SUCCESS;
}

std::int16_t RecordStore::Delete(std::int64_t id) {
  StatementUse use(delete_);
  sqlite3_bind_int64(use.get(), 1, id);
  const int rc = sqlite3_step(use.get());
  if (rc != SQLITE_DONE) return Status(rc);
  return sqlite3_changes(connection_.get()) == 0 ? BTR_RECORD_CHANGED : BTR_SUCCESS;
}

std::int16_t RecordStore::Find(Seek seek, std::size_t key, std::span<const std::uint8_t> encodedKey,
                               std::int64_t id, Row& row, bool& found, bool withData) {
  found = false;
  if (key >= queries_.size()) return BTR_INVALID_KEY_NUMBER;
  const bool duplicates = definition_.keys[key].duplicates;
  switch (seek) {
    case Seek::Equal:
      return FindWith(EqualQuery, key, encodedKey, id, row, found, withData);
    case Seek::Greater:
      return FindWith(GreaterQuery, key, encodedKey, id, row, found, withData);
    case Seek::GreaterOrEqual:
      return FindWith(GreaterOrEqualQuery, key, encodedKey, id, row, found, withData);
    case Seek::Less:
      return FindWith(LessQuery, key, encodedKey, id, row, found, withData);
    case Seek::LessOrEqual:
      return FindWith(LessOrEqualQuery, key, encodedKey, id, row, found, withData);
    case Seek::First:
      return FindWith(FirstQuery, key, encodedKey, id, row, found, withData);
    case Seek::Last:
      return FindWith(LastQuery, key, encodedKey, id, row, found, withData);
    case Seek::After:
    case Seek::Before: {
      const bool after = seek == Seek::After;
      if (duplicates) {
        const std::int16_t status = FindWith(after ? SameKeyAfterQuery : SameKeyBeforeQuery, key,
                                             encodedKey, id, row, found, withData);
        if (status != BTR_SUCCESS || found) return status;
      }
      return FindWith(after ? GreaterQuery : LessQuery, key, encodedKey, id, row, found, withData);
    }
  }
  return BTR_INVALID_OPERATION;
}

std::int16_t RecordStore::FindWith(Query query, std::size_t key,
                                   std::span<const std::uint8_t> encodedKey, std::int64_t id,
                                   Row& row, bool& found, bool withData) {
  Statement& statement = withData ? queries_[key][query] : keyOnlyQueries_[key][query];
  if (!statement) {
    if (const int rc =
            Prepare(connection_.get(), QuerySql(key, query, false, definition_.keys[key].nullable),
                    statement);
        rc != SQLITE_OK)
      return Status(rc);
  }
  StatementUse use(statement);
  if (query != FirstQuery && query != LastQuery) BindBlob(use.get(), 1, encodedKey);
  if (query == SameKeyAfterQuery || query == SameKeyBeforeQuery)
    sqlite3_bind_int64(use.get(), 2, id);
  const int rc = sqlite3_step(use.get());
  if (rc == SQLITE_DONE) return BTR_SUCCESS;
  if (rc != SQLITE_ROW) return Status(rc);
  row.id = sqlite3_column_int64(use.get(), 0);
  if (withData) {
    ColumnBytes(use.get(), 1, row.data);
    ColumnBytes(use.get(), 2, row.key);
  } else {
    row.data.clear();
    ColumnBytes(use.get(), 1, row.key);
  }
  found = true;
  return BTR_SUCCESS;
}

std::int16_t RecordStore::BeginTransaction() {
  if (const int rc = Run(begin_); rc != SQLITE_OK) return Status(rc);
  inTransaction_ = true;
  return BTR_SUCCESS;
}

std::int16_t RecordStore::CommitTransaction() {
  inTransaction_ = false;
  if (sqlite3_get_autocommit(connection_.get()) != 0)
    return BTR_IO_ERROR;  // SQLite gave the transaction up after a failure
  if (const int rc = Run(commit_); rc != SQLITE_OK) {
    if (sqlite3_get_autocommit(connection_.get()) == 0) Run(rollback_);
    return Status(rc);
  }
  return BTR_SUCCESS;
}

void RecordStore::RollbackTransaction() {
  inTransaction_ = false;
  if (sqlite3_get_autocommit(connection_.get()) == 0) Run(rollback_);
}

bool RecordStore::TransactionLost() const {
  return inTransaction_ && sqlite3_get_autocommit(connection_.get()) != 0;
}

std::int16_t RecordStore::CheckIntegrity(std::size_t maxProblems,
                                         std::vector<std::string>& problems) {
  sqlite3* db = connection_.get();
  {
    Statement check;
    const std::string sql = "PRAGMA integrity_check(" + std::to_string(maxProblems) + ")";
    if (const int rc = Prepare(db, sql, check); rc != SQLITE_OK) return Status(rc);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
      const std::string line = text != nullptr ? text : "";
      if (line != "ok") problems.push_back("storage: " + line);
    }
    if (rc != SQLITE_DONE) return Status(rc);
  }
  if (problems.size() >= maxProblems) return BTR_SUCCESS;

  std::string sql = "SELECT id, data";
  for (std::size_t k = 0; k < definition_.keys.size(); ++k)
    sql += ", " + KeyColumn(k);
  sql += " FROM records ORDER BY id";
  Statement rows;
  if (const int rc = Prepare(db, sql, rows); rc != SQLITE_OK) return Status(rc);
  int rc = SQLITE_OK;
  while (problems.size() < maxProblems && (rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    const std::int64_t id = sqlite3_column_int64(rows.get(), 0);
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(rows.get(), 1));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(rows.get(), 1));
    const std::span<const std::uint8_t> record(bytes, bytes != nullptr ? size : 0);
    const std::string which = "record " + std::to_string(id);
    if (!definition_.VariableLength() ? size != definition_.recordLength
                                      : size < definition_.recordLength) {
      problems.push_back(which + ": " + std::to_string(size) + " bytes, the file's records are " +
                         std::to_string(definition_.recordLength));
      continue;
    }
    EncodeKeys(record);
    for (std::size_t k = 0; k < definition_.keys.size(); ++k) {
      const int column = 2 + static_cast<int>(k);
      const bool storedNull = sqlite3_column_type(rows.get(), column) == SQLITE_NULL;
      const auto* stored =
          static_cast<const std::uint8_t*>(sqlite3_column_blob(rows.get(), column));
      const auto storedSize = static_cast<std::size_t>(sqlite3_column_bytes(rows.get(), column));
      const bool same =
          storedNull == keyIsNull_[k] &&
          (keyIsNull_[k] || (storedSize == keyValues_[k].size() &&
                             std::equal(keyValues_[k].begin(), keyValues_[k].end(), stored)));
      if (!same)
        problems.push_back(which + ": key " + std::to_string(k) + " does not match its bytes");
    }
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? BTR_SUCCESS : Status(rc);
}

}  // namespace recman
