/*
 * Decides which files beside a database (-wal, -shm, -journal) are accepted and which permission
 * bits they get, and makes or removes them. The common rule is that a side file must not be
 * writable by someone who may not write the main file, whose owner, group and mode come in
 * FileAccess. ReaderKind picks a reader's connection from what InspectSideFiles finds.
 * MakeMissingSideFiles lists what it creates in MadeSideFiles, so that Remove can take it back.
 */
#include "internal/side_files.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "internal/fresh_wal.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

// InspectSideFiles goes by position, 0 for the WAL and 1 for the index, so this order must stay.
constexpr std::array<const char*, 3> Suffixes{"-wal", "-shm", "-journal"};

bool InGroup(uid_t user, gid_t group) {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return false;
  if (entry.pw_gid == group) return true;
  int count = 32;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // On -1 count holds the number needed: with 40 groups the first call fails, the list grows to 72
  // places and the second call fits.
  while (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) == -1)
    groups.resize(static_cast<std::size_t>(count) + 32);
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The owner counts as a writer even if the mode lacks his write bit, since he can set it himself.
bool UserMayWrite(uid_t user, const FileAccess& file) {
  if (user == 0 || user == file.owner || (file.mode & S_IWOTH) != 0) return true;
  return (file.mode & S_IWGRP) != 0 && InGroup(user, file.group);
}

// The write bits of a side file that would let in someone the file keeps
// out.
mode_t ForbiddenWriteBits(mode_t mode, gid_t group, const FileAccess& file) {
  if ((file.mode & S_IWOTH) != 0) return 0;
  mode_t forbidden = mode & S_IWOTH;
  // A group bit is allowed only for the file's own group: beside a file of 0660 in group 100, a
  // side file of 0666 in group 200 has 0022 forbidden.
  if ((mode & S_IWGRP) != 0 && ((file.mode & S_IWGRP) == 0 || group != file.group))
    forbidden |= S_IWGRP;
  return forbidden;
}

}  // namespace

bool SideKindOfSuffix(std::string_view suffix, SideKind& kind) {
  if (suffix == "-wal") {
    kind = SideKind::Wal;
  } else if (suffix == "-shm") {
    kind = SideKind::Index;
  } else if (suffix == "-journal") {
    kind = SideKind::Journal;
  } else {
    return false;
  }
  return true;
}

// A second hard link would make the same file reachable under another name, hence the count of 1.
// The stat must come from lstat, or a symbolic link would be judged by its target.
bool TrustedSideFile(const struct stat& side, const FileAccess& file) {
  return S_ISREG(side.st_mode) && side.st_nlink == 1 && UserMayWrite(side.st_uid, file) &&
         ForbiddenWriteBits(side.st_mode, side.st_gid, file) == 0;
}

// For the WAL and the journal the asked mode is cut down: 0664 beside a file of 0644 becomes 0644.
// The index ignores the asked mode and gives group and others read and write together or not at
// all: a file of 0664 with the same group gives 0660.
mode_t SideFileMode(SideKind kind, mode_t asked, gid_t group, const FileAccess& file) {
  if (kind != SideKind::Index) {
    const mode_t mode = asked & 0666;
    return mode & ~ForbiddenWriteBits(mode, group, file);
  }
  mode_t mode = S_IRUSR | S_IWUSR;
  if ((file.mode & S_IWGRP) != 0 && group == file.group) mode |= S_IRGRP | S_IWGRP;
  if ((file.mode & S_IWOTH) != 0) mode |= S_IROTH | S_IWOTH;
  return mode;
}

std::int16_t InspectSideFiles(const std::string& path, const FileAccess& access, SideFiles& side) {
  side = {};
  for (std::size_t n = 0; n < Suffixes.size(); ++n) {
    struct stat info {};
    if (lstat((path + Suffixes[n]).c_str(), &info) != 0) {
      // A name too long for the side file leaves SQLite no room for it either.
      if (errno == ENOENT || errno == ENAMETOOLONG) continue;
      // With any other error it is unknown what is there, so it counts as the worst case.
      side.untrusted = side.untrustedFrames = true;
      continue;
    }
    if (!TrustedSideFile(info, access)) {
      side.untrusted = true;
      if (n == 0 && S_ISREG(info.st_mode) && info.st_size > 0) side.untrustedFrames = true;
      continue;
    }
    if (n == 0) {
      side.wal = true;
      side.walEmpty = info.st_size == 0;
    } else if (n == 1) {
      side.shm = true;
    }
  }
  return side.untrusted ? BTR_ACCESS_DENIED : BTR_SUCCESS;
}

// A refused index alone does not stop a reader, since neither kind chosen here uses the one beside
// the file. With a missing or empty WAL the main file is read alone.
std::int16_t ReaderKind(const std::string& path, const FileAccess& access, ConnectionKind& kind) {
  SideFiles side;
  InspectSideFiles(path, access, side);
  if (side.untrustedFrames) return BTR_ACCESS_DENIED;
  kind = ConnectionKind::Immutable;
  if (side.wal && !side.walEmpty) {
    // An index of his own sees nothing that writers on other machines do.
    if (OnNetworkFileSystem(path)) return BTR_ACCESS_DENIED;
    kind = ConnectionKind::PrivateIndex;
  }
  return BTR_SUCCESS;
}

// Touches only regular files with a single link that belong to the effective user. An index of
// 0644 beside a file of 0644 becomes 0600.
void TidyOwnSideFiles(const std::string& path, const FileAccess& access) {
  for (const SideKind kind : {SideKind::Wal, SideKind::Index}) {
    const std::string beside = path + (kind == SideKind::Wal ? "-wal" : "-shm");
    struct stat info {};
    if (lstat(beside.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        info.st_uid != geteuid())
      continue;
    mode_t mode = (info.st_mode & 07777) | S_IWUSR;
    // Read access only: what others could write stays untrusted whatever
    // is taken away now.
    if (kind == SideKind::Index)
      mode &= ~((S_IRGRP | S_IROTH) & ~SideFileMode(kind, 0, info.st_gid, access));
    if (mode != (info.st_mode & 07777)) chmod(beside.c_str(), mode);
  }
}

// Returns 0 or the errno of the failed open; a WAL made before the index failed stays listed in
// made. A file already there is left alone and not listed.
int MakeMissingSideFiles(const std::string& path, const FileAccess& access, bool withIndex,
                         MadeSideFiles& made) {
  for (const SideKind kind : {SideKind::Wal, SideKind::Index}) {
    if (!withIndex && kind == SideKind::Index) continue;
    const std::string beside = path + (kind == SideKind::Wal ? "-wal" : "-shm");
    // No lock of SQLite's can be on a file this process has just made, so
    // closing it drops none.
    const int fd = open(beside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST || errno == ENAMETOOLONG) continue;
      return errno;
    }
    if (geteuid() == 0 && fchown(fd, access.owner, access.group) != 0) {
      // A file system that keeps no owners (FAT, some shares) refuses;
      // there the side files are everyone's anyway.
    }
    // Read after the change of owner, because the mode depends on the group the file really got.
    struct stat info {};
    if (fstat(fd, &info) == 0)
      static_cast<void>(fchmod(fd, SideFileMode(kind, access.mode, info.st_gid, access)));
    if (fstat(fd, &info) == 0) {
      if (kind == SideKind::Wal) NoteFreshWal(info);
      made.Add(beside, info, kind == SideKind::Wal);
    }
    close(fd);
  }
  return 0;
}

void MadeSideFiles::Add(std::string path, const struct stat& made, bool wal) {
  made_.push_back({std::move(path), made.st_dev, made.st_ino, wal});
}

// Device and inode are compared so that another file put under the same name since is left alone.
// A WAL goes only while it is empty, because its frames may be commits not yet in the main file.
void MadeSideFiles::Remove() const {
  for (const Made& made : made_) {
    struct stat now {};
    if (lstat(made.path.c_str(), &now) == 0 && now.st_dev == made.device &&
        now.st_ino == made.inode && S_ISREG(now.st_mode) && (!made.wal || now.st_size == 0))
      unlink(made.path.c_str());
  }
}

}  // namespace recman
