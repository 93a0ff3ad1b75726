// The files this process has open, one connection per file however many
// position blocks use it, keyed by device and inode.
//
// Every open, close and create runs under one lock. That is what keeps the
// identifying read (an immutable, lock-free SQLite connection whose close
// would drop this process's POSIX locks on the file) away from any file the
// process holds open.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "internal/file_system.h"
#include "internal/record_store.h"

namespace recman {

enum class OpenMode : std::uint8_t { Normal, ReadOnly, Exclusive };

struct OpenFile {
  std::mutex mutex;  // serialises use of the store
  std::unique_ptr<RecordStore> store;
  FileIdentity identity;
  bool exclusive = false;
  std::uint64_t transaction = 0;  // the process transaction it has joined, under mutex

  // Under the registry's lock.
  int handles = 0;
  bool enrolled = false;
};

class OpenFiles {
 public:
  OpenFiles() = default;
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  // One more handle on path. 0, or 11, 12, 30, 46, 85 (another process), 88
  // (an exclusive open against one of this process's own), 2...
  std::int16_t Open(const std::string& path, OpenMode mode, std::shared_ptr<OpenFile>& file);
  // One handle less; the connection closes with the last one unless the
  // process transaction still needs it.
  void Release(const std::shared_ptr<OpenFile>& file);
  void SetEnrolled(const std::shared_ptr<OpenFile>& file, bool enrolled);

  // Runs work under the registry's lock with a test of whether this process
  // holds a file open, for the creation of files.
  std::int16_t WithLock(
      const std::function<std::int16_t(const std::function<bool(const FileIdentity&)>&)>& work);

 private:
  void CloseIfUnused(const std::shared_ptr<OpenFile>& file);

  std::mutex mutex_;
  std::map<FileIdentity, std::shared_ptr<OpenFile>> files_;
};

}  // namespace recman
