// For a reader who does without the shared index (private_index.h, or the
// file alone): whether what his snapshot stands on has changed since it was
// taken. The file's first byte is rewritten before every rewrite of it in
// place and before its WAL is started again or cut (rewrite_notice.h); an
// inotify watch on the file hears it, one on the WAL hears each commit.
//
// One inotify instance serves the process (a child made by fork makes its
// own); a watch per file and per WAL.
#pragma once

#include <cstdint>
#include <string>

namespace recman {

class SnapshotWatch {
 public:
  SnapshotWatch() = default;
  ~SnapshotWatch();
  SnapshotWatch(const SnapshotWatch&) = delete;
  SnapshotWatch& operator=(const SnapshotWatch&) = delete;

  // Watches the file open as fd from now on: by its name in /proc, so that
  // the watch is on that very file, or by path when the process has no
  // /proc. false when no watch could be set.
  bool Start(int fd, const std::string& path);
  // Watches the WAL at path for commits from now on instead of any before;
  // none when path is empty.
  void WatchWal(const std::string& path);

  struct Changes {
    bool rewritten = false;  // the file, or its WAL's frames, may have changed under a snapshot
    bool committed = false;  // the WAL has taken commits since
  };
  // What came since the last call, or since Start.
  Changes Take();

 private:
  void Stop();

  int file_ = -1;  // watch descriptors in the process's instance
  int wal_ = -1;
  std::uint64_t fileSeen_ = 0;
  std::uint64_t walSeen_ = 0;
  std::uint64_t overflowsSeen_ = 0;
};

}  // namespace recman
