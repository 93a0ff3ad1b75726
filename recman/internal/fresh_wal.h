// A WAL the engine has just made: the syncs SQLite asks for that would sync
// nothing.
//
// SQLite syncs a WAL's header on its own before the frames that follow it:
// once a checkpoint has started the WAL again, old frames lie behind the new
// header, and a power cut could leave the old header with some of them,
// which the next open would copy into the file over newer pages. A WAL that
// no one has written has no old frame, so its first header needs no sync of
// its own: the first commit syncs header and frames at once, one sync (and
// one commit of the file system's journal for the new file) instead of two.
//
// And before a checkpoint copies the WAL into the file SQLite syncs the WAL
// again, in case its frames were written by a connection that did not sync
// them. That sync has nothing to write when this connection's last sync of
// the WAL it made came after its last write, which ended the WAL, and no
// one has written since: anyone's write would have made the WAL longer, or
// started it again with a header of its own (new salts), since nothing
// lies after the last commit to write over. A write into the file and its
// close cost three syncs instead of four, and a commit no look of its own.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

namespace recman {

// Notes a WAL this process has made, as fstat saw it once it was made.
void NoteFreshWal(const struct stat& made);

// One open WAL, as the engine's VFS layer (vfs_layer.h) sees its calls: the
// header sync it may leave out, when the first write finds the WAL still
// empty and unchanged since it was made.
class FreshWal {
 public:
  // Just after SQLite opened the WAL at path (kept by SQLite while open).
  void Opened(const char* path);
  // Before a write of data; then Written with whether it went through.
  void Writing(const void* data, int amount, sqlite3_int64 offset);
  void Written(bool done);
  void Truncated() { fresh_ = firstHeader_ = headerUnsynced_ = synced_ = made_ = false; }
  // Whether this sync of wal is the one right after the header of a WAL
  // that held nothing, which the commit's sync next takes with the frames,
  // or one with nothing written since the last.
  bool LeaveOutSync(sqlite3_file* wal);
  // After a sync that went through.
  void Synced() { synced_ = made_ && end_ == extent_; }

 private:
  const char* path_ = nullptr;
  bool fresh_ = false;              // noted fresh, not written by this connection yet
  bool firstHeader_ = false;        // the write under way is that first header
  bool headerUnsynced_ = false;     // it was the last write
  bool made_ = false;               // made by the engine, its header written here
  bool synced_ = false;             // synced since the last write, which ended the WAL
  sqlite3_int64 end_ = 0;           // where the last write ended
  sqlite3_int64 extent_ = 0;        // where the furthest one did
  unsigned char written_[32] = {};  // the last header written
  dev_t device_ = 0;
  ino_t inode_ = 0;
  timespec changed_{};
};

}  // namespace recman
