/*
 * Turns names into checked facts and errnos into statuses, so that code opening or creating a
 * database can decide before SQLite sees the file. ResolveName gives the name on which the other
 * checks are meant to run. Functions returning int hand back 0 or an errno, and the two mapping
 * functions translate that into a BTR status, one for opening and one for creating. No state is
 * kept here: each answer holds only for the moment of its system call.
 */
#include "internal/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "internal/test_hooks.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

constexpr std::array<std::uint32_t, 15> NetworkFileSystemTypes{
    0x00006969,  // NFS
    0x0000517B,  // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x73757245,  // Coda
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x01021997,  // 9P
    0x00C36400,  // Ceph
    0x65735546,  // FUSE: sshfs and kin; locks and mmap depend on the daemon
    0x0000564C,  // NCP
    0x01161970,  // GFS2
    0x7461636F,  // OCFS2
    0x0BD00BD0,  // Lustre
    0x20030528,  // OrangeFS
};

}  // namespace

int ResolveName(const std::string& path, std::string& resolved) {
  const auto real = [](const std::string& name, std::string& out) {
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    // On failure out is left untouched.
    std::unique_ptr<char, decltype(&std::free)> full(realpath(name.c_str(), nullptr), &std::free);
    if (!full) return errno;
    out = full.get();
    return 0;
  };
  // Without this test an empty name would reach the check of the last part and come back as
  // EISDIR, an invalid name instead of a missing file.
  if (path.empty()) return ENOENT;
  const int error = real(path, resolved);
  if (error != ENOENT) return error;
  // Not there yet (or a link to nothing): its folder decides.
  const auto slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  // Such an ending can only name a folder, so no file could be created under it.
  if (last.empty() || last == "." || last == "..") return EISDIR;
  std::string folder;
  if (const int folderError = real(DirectoryOf(path), folder); folderError != 0) return folderError;
  // A new "data/new.db" whose folder resolves to "/srv/data" becomes "/srv/data/new.db". The root
  // is joined separately, or the result would start with "//".
  resolved = folder == "/" ? "/" + last : folder + "/" + last;
  return 0;
}

std::int16_t OpenStatusFromErrno(int error) {
  switch (error) {
    case 0:
      return BTR_SUCCESS;
    case ENOENT:
      return BTR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return BTR_ACCESS_DENIED;
    default:
      return BTR_INVALID_FILE_NAME;
  }
}

std::int16_t InspectFile(const std::string& path, FileIdentity& identity, FileAccess* access) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return OpenStatusFromErrno(errno);
  // Tested ahead of the regular-file check so that a directory gets its own status. The outputs
  // are written only once both checks have passed.
  if (S_ISDIR(info.st_mode)) return BTR_INVALID_FILE_NAME;
  if (!S_ISREG(info.st_mode)) return BTR_NOT_OUR_FILE;
  identity = {info.st_dev, info.st_ino};
  if (access != nullptr) *access = {info.st_uid, info.st_gid, info.st_mode};
  return BTR_SUCCESS;
}

bool MayWrite(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

NameUse LookUpName(const std::string& path, int& error) {
  struct stat info {};
  error = 0;
  if (lstat(path.c_str(), &info) == 0) return NameUse::Taken;
  // A missing folder on the way gives ENOENT too, so Free does not prove that a file can be
  // created there.
  if (errno == ENOENT) return NameUse::Free;
  error = errno;
  return NameUse::Unusable;
}

bool IsNetworkFileSystemType(std::int64_t statfsType) {
  // The width and sign of f_type vary by platform. Keeping the low 32 bits makes a sign-extended
  // 0xFFFFFFFFFF534D42 match the entry 0xFF534D42.
  const auto type = static_cast<std::uint32_t>(statfsType);
  for (std::uint32_t network : NetworkFileSystemTypes) {
    if (type == network) return true;
  }
  return false;
}

bool OnNetworkFileSystem(const std::string& path) {
  if (const auto simulated = testhooks::SimulatedFileSystemType())
    return IsNetworkFileSystemType(*simulated);
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) return false;
  return IsNetworkFileSystemType(static_cast<std::int64_t>(info.f_type));
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool NonEmptyFileBeside(const std::string& path, const char* suffix) {
  struct stat info {};
  return stat((path + suffix).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

int PublishWithoutReplace(const std::string& from, const std::string& to) {
  if (!testhooks::LinkPublishForced()) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These errnos mean that the kernel or file system lacks the no-replace flag, so link is
    // tried. Others, EEXIST among them, are final answers.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  }
  // link refuses an existing name as rename without replace does.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  // Until this call both names lead to the same inode, so the file is never without a name.
  unlink(from.c_str());
  return 0;
}

int SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // errno is saved before close, which could overwrite it.
  const int result = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return result;
}

void RemoveDatabaseFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    unlink((path + suffix).c_str());
}

std::int16_t CreateStatusFromErrno(int error) {
  // Unlike the open mapping, ENOENT falls to the default here: while creating, it points to a
  // missing folder, not a missing file.
  switch (error) {
    case 0:
      return BTR_SUCCESS;
    case EEXIST:
      return BTR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
      return BTR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return BTR_DISK_FULL;
    case ENAMETOOLONG:
    case EISDIR:
    case ENOTDIR:
    case ELOOP:
      return BTR_INVALID_FILE_NAME;
    default:
      return BTR_FILE_CREATION_ERROR;
  }
}

}  // namespace recman
