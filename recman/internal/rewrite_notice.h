// How readers who do without the shared index hear that the file is being
// written in place.
//
// In WAL mode SQLite writes the database file only to copy the WAL into it
// (a checkpoint), and starts a WAL again over frames that a reader may
// still be reading. A reader who may not write the file holds no lock that
// keeps either back: any lock a read descriptor can take would let him stop
// the owner. So writers tell, and readers look:
// - Before its first write of the file in a checkpoint a writer takes a
//   write lock on RewritingByte (an open file description lock of the
//   engine's own descriptor; readers never hold it, they only look) and
//   keeps it until the file is synced, then rewrites the file's first byte
//   with itself, which reaches every inotify watch on the file (IN_MODIFY)
//   before any page changes. Before a WAL is started again over frames, or
//   cut, it rewrites that byte too.
// - A reader takes a snapshot only while no one holds RewritingByte, and
//   keeps what he read only while no word came meanwhile (snapshot_watch.h).
// Whoever holds the byte with a read lock of his own keeps readers out (85)
// but no writer: the writer goes on without it and tries again before each
// write.
#pragma once

namespace recman {

class RewriteNotice {
 public:
  // fd: a descriptor of the file open for writing, the engine's own.
  explicit RewriteNotice(int fd) : fd_(fd) {}

  // Before each write or truncation of the file: the lock, and the word
  // once per rewrite. SQLite's result code.
  int BeforeRewrite();
  // The file is synced, or closed: the rewrite is over.
  void Done();
  // The WAL beside the file is about to be started again over frames, or
  // cut. SQLite's result code.
  int Tell() const;

 private:
  int fd_;
  bool underWay_ = false;
  bool locked_ = false;
};

// Whether anyone holds RewritingByte of the file open as fd: a rewrite under
// way, or a lock in the way of one.
bool RewriteUnderWay(int fd);

}  // namespace recman
