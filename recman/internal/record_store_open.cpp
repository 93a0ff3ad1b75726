// Whether a file is ours, and opening it: the file alone, or with the WAL
// beside it, must pass the schema's check before a store is made.
#include <array>

#include "internal/file_system.h"
#include "internal/record_store.h"
#include "internal/rewrite_notice.h"
#include "internal/schema.h"
#include "internal/sqlite_status.h"
#include "internal/vfs_layer.h"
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
  // Read-only, with an index of its own: it makes nothing beside the file,
  // takes no lock but a shared one, and its close writes nothing.
  OpenedConnection opened = OpenConnection(path, ConnectionKind::PrivateIndex);
  if (opened.status != BTR_SUCCESS) return opened.status;
  FileDefinition ignored;
  return ReadAndCheck(opened.connection.get(), ignored);
}

constexpr int ReaderAttempts = 3;

}  // namespace

std::int16_t RecordStore::Probe(const std::string& path, const FileHold* opening) {
  // The engine never writes a rollback journal: one beside the file belongs
  // to another database, and SQLite would play it back into this one.
  if (NonEmptyFileBeside(path, "-journal")) return BTR_NOT_OUR_FILE;
  const bool wal = NonEmptyFileBeside(path, "-wal");
  if (opening != nullptr && !wal) {
    // The file alone is the whole of it, and the connection kept checks
    // its definition and schema before anything is read; one that claims
    // to be ours and is not is refused there, and whatever its open made
    // beside it goes again.
    std::array<std::uint8_t, 100> header{};
    return opening->ReadHeader(header) && HeaderClaimsOurs(header) ? BTR_SUCCESS : BTR_NOT_OUR_FILE;
  }
  const std::int16_t checked = CheckMainFileAlone(path);
  if (checked != BTR_SUCCESS && checked != BTR_NOT_OUR_FILE) return checked;
  // With a WAL beside it the file alone does not say enough: during a
  // checkpoint, or after a crash in one, it is a mix of old and new pages
  // that only the WAL makes whole, and the WAL may not even be its own. The
  // WAL decides: read through the index beside it by the connection that is
  // kept, which leaves a file it refuses as it was; with no index there, by
  // a connection that keeps its index in its own memory, so nothing is
  // created.
  if (!wal) return checked;
  int error = 0;
  if (LookUpName(path + "-shm", error) == NameUse::Taken) return BTR_SUCCESS;
  const std::int16_t withWal = CheckWithWal(path);
  // Gone since: a last close copied it into the file, which is whole alone.
  return withWal == BTR_FILE_NOT_FOUND ? checked : withWal;
}

std::int16_t RecordStore::Open(const std::string& path, const FileAccess& access,
                               ConnectionKind kind, FileHold hold,
                               std::unique_ptr<RecordStore>& store) {
  std::unique_ptr<RecordStore> opening(new RecordStore(std::move(hold), path, access));
  if (kind == ConnectionKind::Immutable || kind == ConnectionKind::PrivateIndex) {
    opening->watch_ = std::make_unique<SnapshotWatch>();
    if (!opening->watch_->Start(opening->hold_.Descriptor(), path)) return BTR_IO_ERROR;
  }
  if (const std::int16_t status = opening->Connect(kind); status != BTR_SUCCESS) return status;
  store = std::move(opening);
  return BTR_SUCCESS;
}

std::int16_t RecordStore::Connect(ConnectionKind kind) {
  if (!Reader()) return ConnectOnce(kind);
  // Commits are heard on the WAL a private index reads, the one there now.
  watch_->WatchWal(kind == ConnectionKind::PrivateIndex ? path_ + "-wal" : "");
  for (int attempt = 0; attempt < ReaderAttempts; ++attempt) {
    Disconnect();
    watch_->Take();
    if (RewriteUnderWay(hold_.Descriptor())) return BTR_FILE_IN_USE;
    std::int16_t status = ConnectOnce(kind);
    // The WAL was copied into the file and removed since it was looked at.
    if (status == BTR_FILE_NOT_FOUND && kind == ConnectionKind::PrivateIndex) {
      kind = ConnectionKind::Immutable;
      watch_->WatchWal("");
      status = ConnectOnce(kind);
    }
    if (!watch_->Take().rewritten) {
      if (status != BTR_SUCCESS) Disconnect();
      rewritten_ = committed_ = false;
      heardCounted_ = false;
      return status;
    }
  }
  Disconnect();
  return BTR_FILE_IN_USE;
}

void RecordStore::Disconnect() {
  // The statements first: they belong to the connection.
  EndScans();
  statements_ = RecordStatements();
  indexLost_ = nullptr;
  connection_.reset();
}

std::int16_t RecordStore::ConnectOnce(ConnectionKind kind) {
  OpenedConnection opened = OpenConnection(path_, kind);
  if (opened.status != BTR_SUCCESS) return opened.status;
  sqlite3* db = opened.connection.get();
  FileDefinition definition;
  bool countKept = false;
  if (const std::int16_t status = ReadAndCheck(db, definition, &countKept); status != BTR_SUCCESS) {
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
  }
  // A snapshot taken anew is of the same file, unless it was made again.
  if (!definition_.stored.empty() && definition.stored != definition_.stored)
    return BTR_NOT_OUR_FILE;
  // Prepared as they are first used.
  statements_ = RecordStatements(db, definition);
  // The connection's own shared lock keeps the file from here on; a
  // reader's hold stays.
  if (!Reader()) hold_.Release();
  connection_ = std::move(opened.connection);
  const std::atomic<bool>* lost = nullptr;
  if (sqlite3_file_control(connection_.get(), "main", IndexLostControl, &lost) == SQLITE_OK)
    indexLost_ = lost;
  // Kept as it is once there: callers hold on to it across a read that takes
  // a snapshot anew.
  if (definition_.stored.empty()) definition_ = std::move(definition);
  kind_ = kind;
  countKept_ = countKept;
  // A new connection's data version says nothing of what the last one saw.
  dataVersion_ = -1;
  keyValues_.resize(definition_.keys.size());
  keyIsNull_.resize(definition_.keys.size());
  return BTR_SUCCESS;
}

}  // namespace recman
