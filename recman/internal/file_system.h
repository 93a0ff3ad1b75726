// What the engine asks of the file system by path alone: it never opens a
// record-manager file with anything but SQLite (a close of any other
// descriptor of it would drop SQLite's POSIX locks for the whole process).
#pragma once

#include <sys/types.h>

#include <compare>
#include <cstdint>
#include <string>

namespace recman {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// Who may write a file: what the side files beside it are judged by.
struct FileAccess {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
};

// The name every check is made on and SQLite is given: absolute, with its
// folders and links resolved, so that the side files checked are the ones
// SQLite names after the file, and no name is one SQLite reads its own way
// (":memory:", "file:..."). A name that does not exist yet keeps its last
// part after its resolved folder. 0 or the errno.
int ResolveName(const std::string& path, std::string& resolved);
// The status open answers for a name that could not be resolved.
std::int16_t OpenStatusFromErrno(int error);

// For a file about to be opened: 0 with its identity for a regular file; 12
// missing, 11 a directory or an unusable name, 46 not reachable, 30 not a
// regular file (a FIFO or a device would hang or mislead SQLite).
std::int16_t InspectFile(const std::string& path, FileIdentity& identity,
                         FileAccess* access = nullptr);

// Whether this process's user may write path (the effective user, as the
// kernel judges an open).
bool MayWrite(const std::string& path);

enum class NameUse : std::uint8_t { Free, Taken, Unusable };

// Whether anything, a dangling link included, has this name; Unusable with the
// errno when the name cannot be looked up (too long, a file on the way...).
NameUse LookUpName(const std::string& path, int& error);

// Network file systems (NFS, SMB/CIFS, AFS, Ceph, FUSE and the like), where
// SQLite's shared-memory index cannot be trusted. Honours the simulated type.
bool OnNetworkFileSystem(const std::string& path);
bool IsNetworkFileSystemType(std::int64_t statfsType);

std::string DirectoryOf(const std::string& path);

// Whether a regular file of at least one byte has the name path + suffix,
// such as the WAL beside a database.
bool NonEmptyFileBeside(const std::string& path, const char* suffix);

// Moves from to to only if to is still free: 0, EEXIST, or another errno.
int PublishWithoutReplace(const std::string& from, const std::string& to);

// Makes the directory's entries durable. 0 or the errno.
int SyncDirectory(const std::string& directory);

// Removes a database that SQLite has closed, with its journal files.
void RemoveDatabaseFiles(const std::string& path);

// Statuses for an errno met while creating a file.
std::int16_t CreateStatusFromErrno(int error);

}  // namespace recman
