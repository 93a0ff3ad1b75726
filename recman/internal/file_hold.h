// Read locks on SQLite's own lock bytes of a file, taken through a
// descriptor of the engine's own as open file description locks: unlike
// SQLite's, no close of another descriptor drops them, and SQLite in this
// process and in others sees them as another's.
//
// Opening: the reserved byte only. While another holds it, SQLite never
// takes a rollback journal beside the file for a hot one, so none is played
// back, whoever planted it after the engine looked.
//
// Reading: also the bytes of SQLite's shared lock. A reader who may not
// write the file, and who reads it without a WAL index (which only a writer
// may make), holds both for as long as the file is open: no last close can
// then checkpoint or delete the WAL, and no writer of this engine copies its
// WAL into the file (the WAL hook in sqlite_connection.cpp looks for the
// reserved byte), so the file stays exactly as the reader first saw it.
#pragma once

#include <cstdint>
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

  // Gives up the locks. The descriptor stays open until the hold is
  // destroyed, which must be after SQLite's connection to the file has
  // closed: the close of any descriptor of the file drops every lock of
  // SQLite's in this process on it.
  void Release();

  // Whether the file's header names WAL (its read version byte 2, as SQLite
  // reads it), read through the descriptor.
  bool HeaderNamesWal() const;

 private:
  int fd_ = -1;
};

}  // namespace recman
