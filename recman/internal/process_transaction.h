// The transaction of operations 19, 20 and 21: one per process, over every
// file that the process uses while it is active. Each file joins with its
// first operation after the begin. A write transaction takes the file's
// write lock then, so a file's part is all or nothing; files commit one by
// one, in the order they joined; when one fails, it and the files after it
// are rolled back and the files before it stay committed. A read
// transaction takes no lock: each file keeps the snapshot of its first read
// until the end, and writes are refused.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "internal/open_files.h"

namespace recman {

class ProcessTransaction {
 public:
  explicit ProcessTransaction(OpenFiles& files) : files_(files) {}
  ProcessTransaction(const ProcessTransaction&) = delete;
  ProcessTransaction& operator=(const ProcessTransaction&) = delete;

  std::int16_t Begin(bool readOnly);  // 37 when one is active
  std::int16_t End();                 // 39 when none is
  std::int16_t Abort();               // 39 when none is

  // Before any operation on file, with file.mutex held: joins the active
  // transaction. 0, 85 when another process holds the file's write lock, 74
  // when SQLite already gave this file's part up after a failure.
  std::int16_t Join(const std::shared_ptr<OpenFile>& file);
  // Whether a read transaction is active, in which nothing may be written.
  bool ReadOnly() const { return active_ && readOnly_; }

 private:
  std::int16_t Finish(bool commit);

  OpenFiles& files_;
  std::mutex mutex_;
  std::atomic<bool> active_{false};
  std::atomic<bool> readOnly_{false};
  std::uint64_t generation_ = 0;
  std::vector<std::shared_ptr<OpenFile>> joined_;
};

}  // namespace recman
