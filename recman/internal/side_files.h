// The files SQLite keeps beside a database: the WAL (-wal), its index
// (-shm) and a rollback journal (-journal). SQLite plays back, reads and
// copies into the file whatever lies under those names, so in a folder that
// others may write, each is one more way into the file.
//
// A side file is trusted only when it is a plain file that no one may write
// who may not write the file itself: its owner (who can always give himself
// write access) may write the file, and so may the group and everyone else
// it is writable by.
#pragma once

#include <cstdint>
#include <string>

#include "internal/file_system.h"

namespace recman {

struct SideFiles {
  bool wal = false;
  bool walEmpty = true;  // no byte in it: no frame to read
  bool shm = false;
};

// What lies beside path, a file that access describes. 0, or 46 when a side
// file is not trusted (another user's, writable by someone who may not
// write the file, a link or not a plain file).
std::int16_t InspectSideFiles(const std::string& path, const FileAccess& access, SideFiles& side);

// SQLite gives a new WAL and index the file's mode of the moment: after an
// open by an owner who could only read (as earlier builds made them), they
// would refuse his writes once the file is writable again. His own get
// write access back while he may write the file. (Write access for others
// is never taken away instead: what they may have written stays untrusted.)
void TidyOwnSideFiles(const std::string& path);

// Makes the WAL beside path, and its index when withIndex (a connection
// that keeps its index in its own memory never opens one), when they are
// missing, as SQLite would make them (the file's mode and, for root, its
// owner) but before SQLite opens them: a name that holds a file of ours
// cannot be taken by someone who plants his own there between the check and
// SQLite's open. Empty, they are nothing to SQLite. 0 or the errno.
int MakeMissingSideFiles(const std::string& path, const FileAccess& access, bool withIndex);

}  // namespace recman
