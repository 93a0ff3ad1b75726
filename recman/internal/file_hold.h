// Read locks on SQLite's own lock bytes of a file, taken through a
// descriptor of the engine's own as open file description locks: unlike
// SQLite's, no close of another descriptor drops them, and SQLite in this
// process and in others sees them as another's.
//
// Opening: the reserved byte. While another holds it, SQLite never takes a
// rollback journal beside the file for a hot one, so none is played back,
// whoever planted it after the engine looked. Then, once the file is known
// to be ours (HoldShared), the bytes of SQLite's shared lock: a last close
// of another process, which must take the exclusive lock to delete the WAL
// and its index, cannot then free their names between the engine's look at
// what lies under them and SQLite's open of it.
//
// Reading: both from the start, for as long as the file is open: no last
// close can then delete the WAL of a reader who reads it without the shared
// index. (Checkpoints go on: the reader hears of them, rewrite_notice.h.)
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "internal/file_system.h"

namespace recman {

enum class HoldKind : std::uint8_t { Opening, Reading };

class FileHold {
 public:
  FileHold() = default;
  ~FileHold();
  FileHold(FileHold&& other) noexcept;
  FileHold& operator=(FileHold&& other) noexcept;
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

  // Opens path, which must still be the file identity names, and takes the
  // locks. 0; 85 while a writer holds the file exclusively (an exclusive
  // open, or a last close at its checkpoint); 12, 46, 2 as an open would.
  static std::int16_t Take(const std::string& path, const FileIdentity& identity, HoldKind kind,
                           FileHold& hold);

  // Adds the bytes of SQLite's shared lock to an opening hold. 0, or 85
  // while a writer holds the file exclusively.
  std::int16_t HoldShared();

  // Gives up the locks. The descriptor stays open until the hold is
  // destroyed, which must be after SQLite's connection to the file has
  // closed: the close of any descriptor of the file drops every lock of
  // SQLite's in this process on it.
  void Release();

  // The descriptor, for looks at the file that take no lock of SQLite's
  // kind (open file description locks, inotify).
  int Descriptor() const { return fd_; }

  // Whether the file's header names WAL (its read version byte 2, as SQLite
  // reads it), read through the descriptor.
  bool HeaderNamesWal() const;
  // The first bytes of the file, SQLite's header, through the descriptor;
  // false when the file is shorter.
  bool ReadHeader(std::span<std::uint8_t, 100> header) const;

 private:
  int fd_ = -1;
};

}  // namespace recman
