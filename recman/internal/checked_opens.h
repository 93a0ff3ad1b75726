// What SQLite's unix VFS opens by name for a file of ours, judged by the
// descriptor it got rather than by a look at the name before: between the
// look and the open anyone who may write the folder can free the name and
// lay his own file there (a forged WAL, a FIFO that blocks the open, a hard
// link to a file of root's that SQLite would give away).
//
// The VFS's "open" and "fchmod" system calls are replaced once per process
// (xSetSystemCall). For a name registered here, and the -wal, -shm and
// -journal beside it, every open adds O_NONBLOCK and O_NOFOLLOW, makes a
// missing side file itself (O_EXCL) as SQLite would (the file's owner and
// the mode side_files.h gives), and then judges what it opened: the file
// itself must still be the registered one, a side file a regular file with
// one link that TrustedSideFile accepts. Anything else is closed unread and
// the open fails with EACCES. Names not registered are opened as SQLite
// would.
#pragma once

#include <string>

#include "internal/file_system.h"

namespace recman {

// Replaces the unix VFS's system calls, once; true when it took them (false
// on a SQLite whose unix VFS offers no such override: then only the looks
// by name before SQLite's open stand).
bool InstallCheckedOpens();

// Registers path, a file SQLite is about to open, with what it is, for as
// long as the object lives. Several registrations of one path stack.
class CheckedName {
 public:
  CheckedName() = default;
  CheckedName(std::string path, const FileIdentity& identity, const FileAccess& access);
  ~CheckedName();
  CheckedName(CheckedName&& other) noexcept;
  CheckedName& operator=(CheckedName&& other) noexcept;
  CheckedName(const CheckedName&) = delete;
  CheckedName& operator=(const CheckedName&) = delete;

 private:
  std::string path_;
};

}  // namespace recman
