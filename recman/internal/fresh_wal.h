// A WAL the engine has just made, up to its first commit.
//
// SQLite syncs a WAL's header on its own before the frames that follow it:
// once a checkpoint has started the WAL again, old frames lie behind the new
// header, and a power cut could leave the old header with some of them,
// which the next open would copy into the file over newer pages. A WAL that
// no one has written has no old frame, so its first header needs no sync of
// its own: the first commit syncs header and frames at once, one sync (and
// one commit of the file system's journal for the new file) instead of two.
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
  // Before a write; then Written with whether it went through.
  void Writing(int amount, sqlite3_int64 offset);
  void Written(bool done) { headerUnsynced_ = header_ && done; }
  void Truncated() { fresh_ = header_ = headerUnsynced_ = false; }
  // Whether this sync is the one right after the header of a WAL that held
  // nothing, which the commit's sync next takes with the frames.
  bool LeaveOutSync();

 private:
  const char* path_ = nullptr;
  bool fresh_ = false;           // noted fresh, not written by this connection yet
  bool header_ = false;          // the write under way is that first header
  bool headerUnsynced_ = false;  // it was the last write
  dev_t device_ = 0;
  ino_t inode_ = 0;
  timespec changed_{};
};

}  // namespace recman
