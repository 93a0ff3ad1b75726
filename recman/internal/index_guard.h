// The shared index (-shm) is a file every writer maps: anyone who may write
// it, a colleague in the file's group among them, can cut it short, and a
// read or write of the mapping past its new end raises SIGBUS, which would
// end the program (and, in the editor, the user's form).
//
// The engine's SIGBUS handler, for a fault inside a mapping of an index
// that a guard watches, puts zero-filled pages of the process's own in
// place of the region, marks the guard's index lost and lets the access go
// on; any other fault goes to the handler there was before, or ends the
// program as it would have. From the fault on, the layer refuses the
// connection every write of the WAL or the file and every lock of the
// index (SQLITE_IOERR), so nothing is written from what the zeros showed;
// the engine answers 2 for the operation and opens the file anew, which
// rebuilds the index from the WAL (record_store.h). What the colleague cut
// was the index alone: the WAL and the file hold every commit.
#pragma once

#include <atomic>
#include <vector>

namespace recman {

class IndexGuard {
 public:
  IndexGuard() = default;
  ~IndexGuard();
  IndexGuard(const IndexGuard&) = delete;
  IndexGuard& operator=(const IndexGuard&) = delete;

  // A region SQLite has mapped, of size bytes.
  void Watch(void volatile* region, int size);
  // The regions are unmapped: no longer watched.
  void Forget();
  bool Lost() const { return lost_.load(std::memory_order_acquire); }
  // The flag itself, for the engine to look at after each operation; it
  // lives as long as SQLite's file of the connection.
  const std::atomic<bool>* LostFlag() const { return &lost_; }

 private:
  std::atomic<bool> lost_{false};
  std::vector<int> slots_;
};

}  // namespace recman
