// A WAL index in this connection's own memory, for a reader who may not
// write the file: he opens no -shm (whose locks would let him stop the
// writers), and SQLite rebuilds the index from the WAL for him alone the
// first time it reads, as it would for a fresh one. What he reads is then
// the WAL's last commit at that moment and the file as it stood; the writer
// goes on without waiting for him, so his snapshot holds only while no word
// of a rewrite came (rewrite_notice.h), and is taken again after one.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace recman {

class PrivateIndex {
 public:
  // xShmMap: every region there is, zero-filled when new.
  int Map(int region, int size, void volatile** memory);
  // xShmLock: no one else uses this index.
  int Lock() const { return SQLITE_OK; }
  void Barrier() const;
  // xShmUnmap: the index is dropped whatever the flag.
  int Unmap();

 private:
  std::vector<std::unique_ptr<unsigned char[]>> regions_;
  int size_ = 0;
};

}  // namespace recman
