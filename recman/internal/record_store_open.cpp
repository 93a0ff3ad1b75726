// Whether a file is ours, and opening it: the file alone, or with the WAL
// beside it, must pass the schema's check before a store is made.
#include "internal/file_system.h"
#include "internal/record_store.h"
#include "internal/schema.h"
#include "internal/sqlite_status.h"
#include "recman/btrcall.h"

namespace recman {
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

std::int16_t CheckMainFileAlone(const std::string& path) {
  OpenedConnection opened = OpenConnection(path, ConnectionKind::Immutable);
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

std::int16_t RecordStore::Open(const std::string& path, ConnectionKind kind, FileHold hold,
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
  // An immutable connection never opens the WAL, so it names no journal
  // mode; the header, read before, has said.
  if (kind != ConnectionKind::Immutable) {
    std::string mode;
    if (const std::int16_t status = ReadJournalMode(db, mode); status != BTR_SUCCESS) return status;
    if (mode != "wal") return BTR_NOT_OUR_FILE;
    // The connection's own shared lock keeps the file from here on.
    hold.Release();
  }
  std::unique_ptr<RecordStore> opening(
      new RecordStore(std::move(hold), std::move(opened.connection), std::move(definition)));
  if (const int rc = opening->statements_.PrepareAll(db, opening->definition_); rc != SQLITE_OK)
    return OpenStatusFromSqlite(rc, 0);
  store = std::move(opening);
  return BTR_SUCCESS;
}

}  // namespace recman
