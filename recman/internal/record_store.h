// One open record-manager file: its SQLite connection, its prepared
// statements and its definition. Not thread-safe: the owner serialises calls.
//
// A reader who does without the shared index (an Immutable or PrivateIndex
// connection) reads a snapshot that writers do not wait for. Each read is
// made while no rewrite is under way and kept only when none was told of
// meanwhile (snapshot_watch.h); else the snapshot is taken anew and the read
// made again, up to three times (then 85). Outside a read transaction a new
// snapshot is also taken before a read that positions anew (not next or
// previous) once the WAL has taken commits, so that it shows them. In a read
// transaction a rewrite gives the transaction up: 74 until it ends.
//
// A writer whose shared index is cut under him answers 2 for the operation
// it met, and opens the file anew for the next.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "internal/file_definition.h"
#include "internal/file_hold.h"
#include "internal/file_system.h"
#include "internal/record_statements.h"
#include "internal/snapshot_watch.h"
#include "internal/sqlite_connection.h"

namespace recman {

struct Row {
  std::int64_t id = 0;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> key;  // the stored index value on the key read
};

enum class Seek : std::uint8_t {
  Equal,
  Greater,
  GreaterOrEqual,
  Less,
  LessOrEqual,
  First,
  Last,
  After,   // the next row after (key, id)
  Before,  // the row before (key, id)
};

class RecordStore {
 public:
  // Opens a file already known to be ours, whose side files access judges,
  // and checks it again through the connection that will be used. A
  // reader's hold is kept for as long as the store; a writer's is given up
  // once the connection holds the file itself. The hold dies after the
  // connection. Status 0 and the store, 30, 46, 85 (another process holds
  // it exclusively, it is exclusive and others hold it, or a rewrite is
  // under way for a reader), 2...
  static std::int16_t Open(const std::string& path, const FileAccess& access, ConnectionKind kind,
                           FileHold hold, std::unique_ptr<RecordStore>& store);
  // Whether a file is ours, read without locks and without touching any
  // journal beside it. 0, 30, 46, 2... With the hold of an open that goes
  // on to check the file through the connection it keeps, a file alone (no
  // WAL beside it) is judged by its header, read through the hold, instead
  // of by a connection of its own.
  static std::int16_t Probe(const std::string& path, const FileHold* opening = nullptr);

  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  const FileDefinition& Definition() const { return definition_; }
  bool ReadOnly() const;

  // The live record count: kept by the file (format 2), else counted.
  std::int16_t Count(std::uint64_t& count);
  // A number that changes once a write to the file's records has been
  // committed, through this connection or another, since it was last
  // asked, or once a reader's next read would show one; the same while
  // none has.
  std::int16_t ChangeCount(std::uint64_t& count);
  // record holds the record as stored: its keys come from it.
  std::int16_t Insert(std::span<const std::uint8_t> record, std::int64_t& id);
  // read is the record as the caller last read it: when the row no longer
  // holds those bytes (another process or handle changed or deleted it), 80
  // and nothing is written. 10 when a key without the modifiable flag would
  // change, 5 for a duplicate.
  std::int16_t Update(std::int64_t id, std::span<const std::uint8_t> record,
                      std::span<const std::uint8_t> read);
  // 80 when the row is gone or no longer holds read.
  std::int16_t Delete(std::int64_t id, std::span<const std::uint8_t> read);
  // encodedKey and id matter only for the seeks that use them. Without data
  // the row's data stays empty and only the key's index is read. Inside a
  // read transaction After and Before go on with the scan that gave the
  // row (key, id), when one does: the snapshot does not change under it.
  std::int16_t Find(Seek seek, std::size_t key, std::span<const std::uint8_t> encodedKey,
                    std::int64_t id, Row& row, bool& found, bool withData = true);

  // The storage's own check of every page and index, then whether each
  // record's length and key columns are what its bytes give. Adds at most
  // maxProblems problems, in words; answers the status of a failed read.
  std::int16_t CheckIntegrity(std::size_t maxProblems, std::vector<std::string>& problems);

  // The process-wide transaction's part in this file; a read one takes no
  // lock and reads one snapshot from the first read on.
  std::int16_t BeginTransaction(bool readOnly);
  std::int16_t CommitTransaction();
  void RollbackTransaction();
  // SQLite rolled the transaction back on its own after a failure, or a
  // reader's snapshot was rewritten under it.
  bool TransactionLost() const;

 private:
  RecordStore(FileHold hold, std::string path, const FileAccess& access);
  // The connection, its checks and its statements; the definition must stay
  // what it was when there was one.
  std::int16_t Connect(ConnectionKind kind);
  std::int16_t ConnectOnce(ConnectionKind kind);
  void Disconnect();
  bool Reader() const { return watch_ != nullptr; }
  void Hear();
  std::int16_t BeforeRead(bool positioning);
  template <typename Read>
  std::int16_t Reading(bool positioning, const Read& read);
  // A writer's operation: on a connection made anew when the last one was
  // given up, and answered 2 when the shared index was lost meanwhile
  // (index_guard.h), after which the connection is given up.
  template <typename Operation>
  std::int16_t Writing(const Operation& operation);
  bool IndexLost() const;
  // The statement, prepared on first use; its status when it cannot be.
  std::int16_t Get(Sql which, const Statement*& statement);
  // Runs write in a transaction of its own unless the file is in the
  // process's: a record and the count kept of them change together.
  template <typename Write>
  std::int16_t Atomically(const Write& write);
  // The count a file of format 2 keeps; none when its row is missing or
  // holds no count (another program changed the file).
  std::int16_t KeptCount(std::optional<std::uint64_t>& kept);
  // Adds delta to the kept count; in the process's transaction it is
  // written once, at its commit.
  std::int16_t AddToCount(std::int64_t delta);
  std::int16_t StepScan(std::size_t key, bool forward, std::span<const std::uint8_t> encodedKey,
                        std::int64_t id, Row& row, bool& found, bool withData);
  // Ends every scan kept: one left stepping would hold its snapshot.
  void EndScans();
  void EncodeKeys(std::span<const std::uint8_t> record);
  void BindKeys(sqlite3_stmt* statement, int firstParameter);
  std::int16_t FindNow(Seek seek, std::size_t key, std::span<const std::uint8_t> encodedKey,
                       std::int64_t id, Row& row, bool& found, bool withData);
  std::int16_t CheckIntegrityNow(std::size_t maxProblems, std::vector<std::string>& problems);
  std::int16_t FindWith(Query query, std::size_t key, std::span<const std::uint8_t> encodedKey,
                        std::int64_t id, Row& row, bool& found, bool withData);
  std::int16_t UpdateChecked(std::int64_t id, std::span<const std::uint8_t> record,
                             std::span<const std::uint8_t> read);

  // Declared first, so that it outlives the connection.
  FileHold hold_;
  std::string path_;
  FileAccess access_;
  ConnectionKind kind_ = ConnectionKind::Shared;
  Connection connection_;
  FileDefinition definition_;
  bool countKept_ = false;
  bool inTransaction_ = false;
  bool readTransaction_ = false;
  // Whether the process's transaction has written here, and its additions
  // to the kept count, not yet written.
  bool written_ = false;
  std::int64_t pendingCount_ = 0;
  // For ChangeCount: the commits this connection made and the others it
  // was told of, the data version it last saw (which moves with other
  // connections' commits), and whether a reader's news was counted.
  std::uint64_t changes_ = 0;
  std::int64_t dataVersion_ = -1;
  bool heardCounted_ = false;

  // The connection's shared index lost to a cut (index_guard.h); none for
  // a connection without a layer to watch it.
  const std::atomic<bool>* indexLost_ = nullptr;

  // A reader's: what he has heard since his snapshot was taken.
  std::unique_ptr<SnapshotWatch> watch_;
  bool rewritten_ = false;
  bool committed_ = false;
  bool snapshotLost_ = false;
  // Dies before the connection (declared after it).
  RecordStatements statements_;

  // Steps (next, previous) since the last read of another kind: a run of
  // them is a scan, which gives back the pages it read as it goes.
  int steps_ = 0;
  // The scans kept in a read transaction, one per statement, each with the
  // row it stands on: stepped on only from there.
  struct KeptScan {
    Statement* statement = nullptr;
    std::int64_t id = 0;
  };
  std::vector<KeptScan> scans_;

  // Scratch for the encoded keys of a record being written.
  std::vector<std::vector<std::uint8_t>> keyValues_;
  std::vector<bool> keyIsNull_;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace recman
