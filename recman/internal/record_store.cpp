/*
 * Carries out record operations on one file through prepared statements and answers BTR_ statuses
 * in place of SQLite codes. Writes go through Writing, which reconnects if the connection was
 * given up and checks afterwards that the index was not lost; a reader's reads go through Reading,
 * which listens for rewrites before and after and repeats a spoilt read. BeginTransaction sets
 * inTransaction_ and commit or rollback clears it; in between, a lost connection or snapshot ends
 * in an abort status instead of a fresh start. Key values pass through shared scratch vectors, so
 * EncodeKeys must run before BindKeys or a comparison.
 */
#include "internal/record_store.h"

#include <algorithm>

#include "internal/key_encoding.h"
#include "internal/schema.h"
#include "internal/side_files.h"
#include "internal/sqlite_status.h"
#include "internal/statement_values.h"
#include "internal/vfs_layer.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

// Steps in a row after which a scan gives back the pages it has read.
constexpr int ScanSteps = 256;

// sqlite3_step ends in SQLITE_DONE or SQLITE_ROW when it works, never SQLITE_OK; both are folded
// into SQLITE_OK so that callers test one value.
int Run(const Statement& statement) {
  StatementUse use(statement);
  const int rc = sqlite3_step(use.get());
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

}  // namespace

RecordStore::RecordStore(FileHold hold, std::string path, const FileAccess& access)
    : hold_(std::move(hold)), path_(std::move(path)), access_(access) {}

RecordStore::~RecordStore() {
  Disconnect();
}

bool RecordStore::ReadOnly() const {
  // A writer's connection given up is made anew for the write.
  return Reader() || (connection_ && sqlite3_db_readonly(connection_.get(), "main") != 0);
}

bool RecordStore::IndexLost() const {
  return indexLost_ != nullptr && indexLost_->load(std::memory_order_acquire);
}

template <typename Operation>
std::int16_t RecordStore::Writing(const Operation& operation) {
  if (!connection_) {
    // A new connection would know nothing of the open transaction's earlier work, so the caller is
    // told of the abort instead.
    if (inTransaction_) return BTR_AUTOMATIC_TRANSACTION_ABORT;
    if (const std::int16_t status = Connect(kind_); status != BTR_SUCCESS) return BTR_IO_ERROR;
  }
  const std::int16_t status = operation();
  // The flag is looked at after the operation, and a loss overrides even its success.
  if (!IndexLost()) return status;
  // Its close must copy nothing into the file from an index of zeros.
  sqlite3_db_config(connection_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1,
                    static_cast<int*>(nullptr));
  Disconnect();
  return BTR_IO_ERROR;
}

// Flags are only ever raised here: news from one call stays known when the next brings none.
// watch_ must exist, so this is for readers.
void RecordStore::Hear() {
  const SnapshotWatch::Changes changes = watch_->Take();
  rewritten_ = rewritten_ || changes.rewritten;
  committed_ = committed_ || changes.committed;
}

std::int16_t RecordStore::BeforeRead(bool positioning) {
  Hear();
  if (inTransaction_) {
    // Once lost, the snapshot stays lost until the transaction ends, so later reads cannot mix two
    // states of the file.
    snapshotLost_ = snapshotLost_ || rewritten_;
    return snapshotLost_ ? BTR_AUTOMATIC_TRANSACTION_ABORT : BTR_SUCCESS;
  }
  // A reader of the file alone shows the commits of a WAL made since once he
  // positions anew.
  const bool newer =
      positioning &&
      (committed_ || (kind_ == ConnectionKind::Immutable && NonEmptyFileBeside(path_, "-wal")));
  // If a commit is heard between two After steps, newer is false for the second and the snapshot
  // stays; the next Equal has positioning true and reconnects.
  if (connection_ && !rewritten_ && !newer) return BTR_SUCCESS;
  ConnectionKind kind = ConnectionKind::Immutable;
  if (const std::int16_t status = ReaderKind(path_, access_, kind); status != BTR_SUCCESS)
    return status;
  return Connect(kind);
}

template <typename Read>
std::int16_t RecordStore::Reading(bool positioning, const Read& read) {
  if (!Reader()) return Writing(read);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (const std::int16_t status = BeforeRead(positioning); status != BTR_SUCCESS) return status;
    const std::int16_t status = read();
    Hear();
    // An error is dropped too when a rewrite was heard, since it may come from the mixed file. The
    // read can therefore run up to three times, and must set its outputs afresh each time.
    if (!rewritten_) return status;
    // What was read may be a mix of the file before and after.
    if (inTransaction_) {
      snapshotLost_ = true;
      return BTR_AUTOMATIC_TRANSACTION_ABORT;
    }
  }
  return BTR_FILE_IN_USE;
}

void RecordStore::EncodeKeys(std::span<const std::uint8_t> record) {
  for (std::size_t k = 0; k < definition_.keys.size(); ++k) {
    const KeyDefinition& key = definition_.keys[k];
    KeyValueFromRecord(key, record, scratch_);
    auto encoded = EncodeKey(key, definition_.collatingTable, scratch_);
    // For a null key keyValues_[k] may keep the bytes of an earlier record, so keyIsNull_[k] has
    // to be looked at first.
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
  return Reading(true, [&] {
    StatementUse use(statements_.count);
    const int rc = sqlite3_step(use.get());
    if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
    count =
        static_cast<std::uint64_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(use.get(), 0)));
    return BTR_SUCCESS;
  });
}

std::int16_t RecordStore::Insert(std::span<const std::uint8_t> record, std::int64_t& id) {
  return Writing([&]() -> std::int16_t {
    EncodeKeys(record);
    StatementUse use(statements_.insert);
    BindBlob(use.get(), 1, record);
    BindKeys(use.get(), 2);
    const int rc = sqlite3_step(use.get());
    // The low byte is the primary code, whatever extended code SQLite adds. SQLITE_FULL can mean a
    // full disk or used-up row ids; runOut starts false, so disk full is the answer unless the
    // check says otherwise.
    if ((rc & 0xFF) == SQLITE_FULL) {
      bool runOut = false;
      NumbersRunOut(connection_.get(), runOut);
      return runOut ? BTR_FILE_FULL : BTR_DISK_FULL;
    }
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
    // The value is the connection's last insert, so it is read before anything else can insert.
    id = sqlite3_last_insert_rowid(connection_.get());
    return BTR_SUCCESS;
  });
}

std::int16_t RecordStore::Update(std::int64_t id, std::span<const std::uint8_t> record,
                                 std::span<const std::uint8_t> read) {
  return Writing([&]() -> std::int16_t {
    // SQLite does not nest BEGIN: inside the process's transaction that one already covers both
    // the check and the write.
    if (inTransaction_) return UpdateChecked(id, record, read);
    // The check and the write must see the same row.
    if (const int rc = Run(statements_.begin); rc != SQLITE_OK) return StatusFromSqlite(rc);
    const std::int16_t status = UpdateChecked(id, record, read);
    if (status == BTR_SUCCESS) {
      if (const int rc = Run(statements_.commit); rc != SQLITE_OK) {
        // A failed commit may leave the transaction open (a busy file does) or already rolled
        // back; autocommit is 0 only while it is open, and only then is a rollback due.
        if (sqlite3_get_autocommit(connection_.get()) == 0) Run(statements_.rollback);
        return StatusFromSqlite(rc);
      }
      return status;
    }
    if (sqlite3_get_autocommit(connection_.get()) == 0) Run(statements_.rollback);
    return status;
  });
}

// Reads the row, compares it with the caller's copy and writes only if both agree. The checks come
// before the write, so a refusal by them leaves the row as it was.
std::int16_t RecordStore::UpdateChecked(std::int64_t id, std::span<const std::uint8_t> record,
                                        std::span<const std::uint8_t> read) {
  EncodeKeys(record);
  bool keysChange = false;
  {
    StatementUse use(statements_.rowById);
    sqlite3_bind_int64(use.get(), 1, id);
    const int rc = sqlite3_step(use.get());
    if (rc == SQLITE_DONE) return BTR_RECORD_CHANGED;
    if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
    // Under the write lock: a change made since the caller's read would be
    // lost by this write.
    const std::span<const std::uint8_t> stored = ColumnSpan(use.get(), 0);
    if (!std::equal(stored.begin(), stored.end(), read.begin(), read.end()))
      return BTR_RECORD_CHANGED;
    for (std::size_t k = 0; k < definition_.keys.size(); ++k) {
      if (SameColumnValue(use.get(), static_cast<int>(k) + 1, keyIsNull_[k], keyValues_[k]))
        continue;
      if (!definition_.keys[k].modifiable) return BTR_KEY_NOT_MODIFIABLE;
      keysChange = true;
    }
  }
  if (!keysChange) {
    // SQLite rewrites the index page of every key column set, even to the
    // value it holds: one page less to write and sync.
    StatementUse use(statements_.updateData);
    BindBlob(use.get(), 1, record);
    sqlite3_bind_int64(use.get(), 2, id);
    const int rc = sqlite3_step(use.get());
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
    return sqlite3_changes(connection_.get()) == 0 ? BTR_RECORD_CHANGED : BTR_SUCCESS;
  }
  StatementUse use(statements_.update);
  BindBlob(use.get(), 1, record);
  BindKeys(use.get(), 2);
  // With three keys data is ?1, the keys ?2 to ?4 and the id ?5.
  sqlite3_bind_int64(use.get(), static_cast<int>(definition_.keys.size()) + 2, id);
  const int rc = sqlite3_step(use.get());
  if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
  return sqlite3_changes(connection_.get()) == 0 ? BTR_RECORD_CHANGED : BTR_SUCCESS;
}

// The bytes are compared in the WHERE clause, so one statement both checks and deletes and needs
// no transaction around it. Zero changed rows means the row is gone or differs.
std::int16_t RecordStore::Delete(std::int64_t id, std::span<const std::uint8_t> read) {
  return Writing([&]() -> std::int16_t {
    StatementUse use(statements_.remove);
    sqlite3_bind_int64(use.get(), 1, id);
    BindBlob(use.get(), 2, read);
    const int rc = sqlite3_step(use.get());
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
    return sqlite3_changes(connection_.get()) == 0 ? BTR_RECORD_CHANGED : BTR_SUCCESS;
  });
}

// After and Before do not count as positioning: a walk keeps its snapshot when new commits are
// heard, though a rewrite still replaces it.
std::int16_t RecordStore::Find(Seek seek, std::size_t key, std::span<const std::uint8_t> encodedKey,
                               std::int64_t id, Row& row, bool& found, bool withData) {
  return Reading(seek != Seek::After && seek != Seek::Before,
                 [&] { return FindNow(seek, key, encodedKey, id, row, found, withData); });
}

std::int16_t RecordStore::CheckIntegrity(std::size_t maxProblems,
                                         std::vector<std::string>& problems) {
  const std::size_t before = problems.size();
  return Reading(true, [&] {
    // A check made again reports what it finds anew.
    problems.resize(before);
    return CheckIntegrityNow(maxProblems, problems);
  });
}

std::int16_t RecordStore::FindNow(Seek seek, std::size_t key,
                                  std::span<const std::uint8_t> encodedKey, std::int64_t id,
                                  Row& row, bool& found, bool withData) {
  found = false;
  if (key >= definition_.keys.size()) return BTR_INVALID_KEY_NUMBER;
  if (seek != Seek::After && seek != Seek::Before) {
    steps_ = 0;
  } else if (++steps_ % ScanSteps == 0) {
    // A scan reads each page once: kept, its pages would fill the cache up
    // to its bound (a listing or an export of a whole file would hold the
    // file in memory), and the lookups that follow gain nothing from them.
    sqlite3_db_release_memory(connection_.get());
  }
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
      // Rows (5, id 1), (5, id 2), (7, id 3): After from (5, id 1) finds id 2 on the same key;
      // from id 2 the first query finds nothing and Greater gives id 3. Without duplicates the
      // first query could find nothing, so it is skipped.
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
  const Statement* statement = nullptr;
  if (const int rc =
          statements_.Read(connection_.get(), definition_, key, query, withData, statement);
      rc != SQLITE_OK)
    return StatusFromSqlite(rc);
  StatementUse use(*statement);
  if (query != FirstQuery && query != LastQuery) BindBlob(use.get(), 1, encodedKey);
  if (query == SameKeyAfterQuery || query == SameKeyBeforeQuery)
    sqlite3_bind_int64(use.get(), 2, id);
  const int rc = sqlite3_step(use.get());
  // No matching row is a success with found left false and row untouched.
  if (rc == SQLITE_DONE) return BTR_SUCCESS;
  if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
  row.id = sqlite3_column_int64(use.get(), 0);
  if (withData) {
    ColumnBytes(use.get(), 1, row.data);
    ColumnBytes(use.get(), 2, row.key);
  } else {
    // The caller may reuse row, so data from an earlier read must not remain.
    row.data.clear();
    ColumnBytes(use.get(), 1, row.key);
  }
  found = true;
  return BTR_SUCCESS;
}

std::int16_t RecordStore::BeginTransaction(bool readOnly) {
  // A reader's transaction starts on a snapshot of the moment.
  if (Reader()) {
    // Done before inTransaction_ is set: BeforeRead takes no new snapshot inside a transaction.
    if (const std::int16_t status = BeforeRead(true); status != BTR_SUCCESS) return status;
  }
  const std::int16_t begun = Writing([&] {
    const int rc = Run(readOnly ? statements_.beginRead : statements_.begin);
    return rc == SQLITE_OK ? BTR_SUCCESS : StatusFromSqlite(rc);
  });
  if (begun != BTR_SUCCESS) return begun;
  // Set only after the begin worked; set earlier, Writing would refuse to reconnect for it.
  inTransaction_ = true;
  snapshotLost_ = false;
  return BTR_SUCCESS;
}

std::int16_t RecordStore::CommitTransaction() {
  // Cleared whatever the commit gives: on failure too the transaction is over for this store.
  inTransaction_ = false;
  // A read transaction has nothing to commit; its reads answered the loss.
  snapshotLost_ = false;
  if (!connection_ || sqlite3_get_autocommit(connection_.get()) != 0)
    return BTR_IO_ERROR;  // SQLite gave the transaction up after a failure
  if (const int rc = Run(statements_.commit); rc != SQLITE_OK) {
    if (sqlite3_get_autocommit(connection_.get()) == 0) Run(statements_.rollback);
    return StatusFromSqlite(rc);
  }
  return BTR_SUCCESS;
}

void RecordStore::RollbackTransaction() {
  inTransaction_ = false;
  snapshotLost_ = false;
  // Nothing is run when SQLite has already ended the transaction, as ROLLBACK would then fail.
  if (connection_ && sqlite3_get_autocommit(connection_.get()) == 0) Run(statements_.rollback);
}

// Outside a transaction the answer is false, even with no connection. Autocommit back on during
// one shows that SQLite ended it.
bool RecordStore::TransactionLost() const {
  return inTransaction_ &&
         (snapshotLost_ || !connection_ || sqlite3_get_autocommit(connection_.get()) != 0);
}

}  // namespace recman
