// The files SQLite keeps beside a database: the WAL (-wal), its index
// (-shm) and a rollback journal (-journal). SQLite plays back, reads and
// copies into the file whatever lies under those names, so in a folder that
// others may write, each is one more way into the file.
//
// A side file is trusted only when it is a plain file with one name that no
// one may write who may not write the file itself: its owner (who can always
// give himself write access) may write the file, and so may the group and
// everyone else it is writable by. A second name (a hard link) would let
// SQLite's changes of owner and mode reach a file that is no side file.
//
// The index is opened for nothing but by those who may write the file: a
// read lock needs no more than a read descriptor, and one on its write lock
// byte would stop every writer.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/file_system.h"
#include "internal/sqlite_connection.h"

namespace recman {

enum class SideKind : std::uint8_t { Wal, Index, Journal };

// The kind of side file path + suffix names, for "-wal", "-shm", "-journal".
bool SideKindOfSuffix(std::string_view suffix, SideKind& kind);

bool TrustedSideFile(const struct stat& side, const FileAccess& file);

// The mode a side file of kind is made with when its group is group:
// asked's read and write bits (SQLite asks for the file's) less the write
// bits of those the file keeps out; for the index, read and write for
// exactly those who may write the file.
mode_t SideFileMode(SideKind kind, mode_t asked, gid_t group, const FileAccess& file);

// The trusted side files, and whether another lies there.
struct SideFiles {
  bool wal = false;
  bool walEmpty = true;  // no byte in it: no frame to read
  bool shm = false;
  // A side file not to be used: nothing can be written beside the file
  // while it is there, and no rollback journal would ever be played back.
  bool untrusted = false;
  // One that may hold what the file alone lacks: a WAL with bytes in it, or
  // a name that could not be looked at. Then not even the file alone is
  // read. (An empty WAL, an index without a WAL of its own and an empty
  // journal hold nothing to play back.)
  bool untrustedFrames = false;
};

// What lies beside path, a file that access describes. 0, or 46 when a side
// file is not trusted (another user's, writable by someone who may not
// write the file, a link, a file of several names, not a plain file); side
// is filled either way.
std::int16_t InspectSideFiles(const std::string& path, const FileAccess& access, SideFiles& side);

// How a reader who makes nothing beside the file reads it: through a
// trusted WAL that holds frames with an index of his own (PrivateIndex),
// else the file alone (Immutable). 0; 46 when an untrusted side file may
// hold frames, or a WAL lies beside a file on a network file system.
std::int16_t ReaderKind(const std::string& path, const FileAccess& access, ConnectionKind& kind);

// SQLite gives a new WAL and index the file's mode of the moment: after an
// open by an owner who could only read (as earlier builds made them), they
// would refuse his writes once the file is writable again. His own get
// write access back while he may write the file. (Write access for others
// is never taken away instead: what they may have written stays untrusted.)
// His own index made by an earlier build, readable by those who may not
// write the file, is closed to them.
// REQUIRES: this user may write path.
void TidyOwnSideFiles(const std::string& path, const FileAccess& access);

// Makes the WAL beside path, and its index when withIndex (a connection
// that keeps its index in its own memory never opens one), when they are
// missing, as SQLite would make them (SideFileMode and, for root, the
// file's owner) but before SQLite opens them: a name that holds a file of
// ours cannot be taken by someone who plants his own there between the
// check and SQLite's open. Empty, they are nothing to SQLite. 0 or the
// errno. made gets the files made.
class MadeSideFiles;
int MakeMissingSideFiles(const std::string& path, const FileAccess& access, bool withIndex,
                         MadeSideFiles& made);

// The side files an open made, removed again when the file is refused: each
// only while it is still the one made, and a WAL only while it holds
// nothing (an index holds only what the refused open's connection put
// there). In a sticky folder no one else can take a name of this user's
// file away.
class MadeSideFiles {
 public:
  void Add(std::string path, const struct stat& made, bool wal);
  void Remove() const;

 private:
  struct Made {
    std::string path;
    dev_t device;
    ino_t inode;
    bool wal;
  };
  std::vector<Made> made_;
};

}  // namespace recman
