/*
 * Creates a file from a create buffer, either by building a new database beside the target and
 * moving it into place, or by giving an existing file of the engine a new schema within one
 * transaction. CreateFile parses the buffer first, then decides between the two under the lock of
 * OpenFiles, so that the open-file check and the change belong together. Build and RebuildInPlace
 * both end with a checkpoint that leaves the result in the main file alone.
 */
#include "internal/file_creation.h"

#include <cerrno>
#include <cstdio>

#include "internal/file_hold.h"
#include "internal/file_under_construction.h"
#include "internal/schema.h"
#include "internal/side_files.h"
#include "internal/sqlite_connection.h"
#include "internal/sqlite_status.h"
#include "internal/test_hooks.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

// Autocommit is off while a transaction is open. SQLite ends the transaction itself on some
// errors, and then there is nothing to roll back. The status comes from the rc passed in, so the
// rollback cannot hide the first error.
std::int16_t Failed(sqlite3* db, int rc) {
  if (sqlite3_get_autocommit(db) == 0) Execute(db, "ROLLBACK");
  return StatusFromSqlite(rc);
}

// Leaves every page in the main file and the WAL empty, so that the file is
// complete on its own.
int Checkpoint(sqlite3* db) {
  Statement statement;
  if (const int rc = Prepare(db, "PRAGMA wal_checkpoint(TRUNCATE)", statement); rc != SQLITE_OK)
    return rc;
  const int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return rc;
  return sqlite3_column_int(statement.get(), 0) == 0 ? SQLITE_OK : SQLITE_BUSY;
}

std::int16_t Build(const std::string& path, const FileDefinition& definition) {
  OpenedConnection opened = OpenConnection(path, ConnectionKind::Exclusive, true);
  if (opened.status != BTR_SUCCESS) return opened.status;
  sqlite3* db = opened.connection.get();
  const std::string pageSize = "PRAGMA page_size=" + std::to_string(DatabasePageSize);
  // The order matters: SQLite cannot change the page size once the database is in WAL mode, and
  // the journal mode cannot switch to WAL inside a transaction.
  for (const char* sql : {pageSize.c_str(), "PRAGMA journal_mode=WAL", "BEGIN IMMEDIATE"}) {
    if (const int rc = Execute(db, sql); rc != SQLITE_OK) return Failed(db, rc);
  }
  if (const int rc = CreateSchema(db, definition); rc != SQLITE_OK) return Failed(db, rc);
  if (const int rc = Execute(db, "COMMIT"); rc != SQLITE_OK) return Failed(db, rc);
  if (const int rc = Checkpoint(db); rc != SQLITE_OK) return StatusFromSqlite(rc);
  return BTR_SUCCESS;
}

std::int16_t RebuildInPlace(const std::string& path, const FileIdentity& identity,
                            const FileDefinition& definition) {
  // No journal planted beside it since it was looked at is played back.
  FileHold hold;
  if (const std::int16_t status = FileHold::Take(path, identity, HoldKind::Opening, hold);
      status != BTR_SUCCESS)
    return status;
  OpenedConnection opened = OpenConnection(path, ConnectionKind::Exclusive);
  if (opened.status != BTR_SUCCESS) return opened.status;
  sqlite3* db = opened.connection.get();
  if (const int rc = Execute(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return Failed(db, rc);
  FileDefinition old;
  if (const std::int16_t status = ReadAndCheck(db, old); status != BTR_SUCCESS) {
    Execute(db, "ROLLBACK");
    return status;
  }
  // Dropping and creating share one transaction, so a failure before the commit brings back the
  // old schema and records.
  if (const int rc = DropSchema(db); rc != SQLITE_OK) return Failed(db, rc);
  if (const int rc = CreateSchema(db, definition); rc != SQLITE_OK) return Failed(db, rc);
  if (const int rc = Execute(db, "COMMIT"); rc != SQLITE_OK) return Failed(db, rc);
  if (const int rc = Execute(db, "PRAGMA journal_mode=WAL"); rc != SQLITE_OK)
    return StatusFromSqlite(rc);
  if (const int rc = Checkpoint(db); rc != SQLITE_OK) return StatusFromSqlite(rc);
  return BTR_SUCCESS;
}

std::int16_t BuildAndPublish(const std::string& path, const FileDefinition& definition,
                             bool mayReplace) {
  // SQLite keeps journals under these names: one already there would be taken
  // for the new file's own, and a name too long for them leaves no room for WAL.
  for (const char* suffix : {"-wal", "-journal"}) {
    int error = 0;
    // For "a.dat" this looks at "a.dat-wal" and "a.dat-journal".
    switch (LookUpName(path + suffix, error)) {
      case NameUse::Free:
        break;
      case NameUse::Taken:
        return BTR_FILE_CREATION_ERROR;
      case NameUse::Unusable:
        return CreateStatusFromErrno(error);
    }
  }
  const std::string directory = DirectoryOf(path);
  RemoveAbandonedBuilds(directory);
  FileUnderConstruction building;
  if (const int error = building.Make(directory); error != 0)
    return error == EEXIST ? BTR_FILE_CREATION_ERROR : CreateStatusFromErrno(error);
  const std::string& temporary = building.Name();
  // Until the move, all work is on the temporary name, so a failure needs no more than removing
  // the files under that name; the target has not been touched.
  if (const std::int16_t status = Build(temporary, definition); status != BTR_SUCCESS) {
    RemoveDatabaseFiles(temporary);
    return status;
  }
  testhooks::RunBeforePublish();
  int error = 0;
  // A rename replaces whatever has the name by now. The other way fails if the name was taken
  // during the build, which the earlier lookup could not foresee.
  if (mayReplace)
    error = std::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
  else
    error = PublishWithoutReplace(temporary, path);
  if (error != 0) {
    RemoveDatabaseFiles(temporary);
    return CreateStatusFromErrno(error);
  }
  // The file is in place; a directory that cannot be synced leaves its
  // entry at risk, which the caller must hear of.
  return SyncDirectory(directory) == 0 ? BTR_SUCCESS : BTR_IO_ERROR;
}

}  // namespace

std::int16_t CreateFile(OpenFiles& files, const std::string& path,
                        std::span<const std::uint8_t> createBuffer, bool mayReplace) {
  // A faulty buffer is refused here, before any name is looked up or an existing file changed.
  ParsedDefinition parsed = ParseDefinition(createBuffer);
  if (parsed.status != BTR_SUCCESS) return parsed.status;
  return files.WithLock([&](const std::function<bool(const FileIdentity&)>& isOpen) {
    std::string name;
    int error = ResolveName(path, name);
    if (error != 0) return CreateStatusFromErrno(error);
    const NameUse use = LookUpName(name, error);
    if (use == NameUse::Unusable) return CreateStatusFromErrno(error);
    if (use == NameUse::Taken) {
      if (!mayReplace) return BTR_FILE_EXISTS;
      FileIdentity identity;
      FileAccess access;
      const std::int16_t found = InspectFile(name, identity, &access);
      if (found == BTR_INVALID_FILE_NAME || found == BTR_ACCESS_DENIED) return found;
      if (found == BTR_SUCCESS) {
        // Compared by device and inode rather than by name, so a file that is open under another
        // hard link is found too.
        if (isOpen(identity)) return BTR_FILE_IN_USE;
        SideFiles side;
        if (const std::int16_t status = InspectSideFiles(name, access, side); status != BTR_SUCCESS)
          return status;
        // A file of the engine is rebuilt in place. BTR_NOT_OUR_FILE falls through to
        // BuildAndPublish, which replaces the file, and any other probe status ends the call with
        // the file left as it is.
        const std::int16_t probe = RecordStore::Probe(name);
        if (probe == BTR_SUCCESS) return RebuildInPlace(name, identity, parsed.definition);
        if (probe != BTR_NOT_OUR_FILE) return probe;
      }
    }
    return BuildAndPublish(name, parsed.definition, mayReplace);
  });
}

}  // namespace recman
