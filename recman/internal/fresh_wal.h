// A WAL the engine has just made, up to its first commit.
//
// SQLite syncs a WAL's header on its own before the frames that follow it:
// once a checkpoint has started the WAL again, old frames lie behind the new
// header, and a power cut could leave the old header with some of them,
// which the next open would copy into the file over newer pages. A WAL that
// no one has written has no old frame, so its first header needs no sync of
// its own: the first commit syncs header and frames at once, one sync (and
// one commit of the file system's journal for the new file) instead of two.
#pragma once

#include <sys/stat.h>

#include <string>

namespace recman {

// Notes a WAL this process has made, as fstat saw it once it was made.
void NoteFreshWal(const struct stat& made);

// The name of the VFS to open files of ours with: the one named (SQLite's
// default when empty) under a layer that leaves out the header sync of a
// WAL noted fresh, when its first write finds it still empty and unchanged
// since it was made. An unknown name is given back as it is.
std::string VfsWithFreshWals(const std::string& base);

}  // namespace recman
