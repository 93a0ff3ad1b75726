#include "internal/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <random>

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

std::int16_t InspectFile(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    switch (errno) {
      case ENOENT:
        return BTR_FILE_NOT_FOUND;
      case EACCES:
      case EPERM:
        return BTR_ACCESS_DENIED;
      default:
        return BTR_INVALID_FILE_NAME;
    }
  }
  if (S_ISDIR(info.st_mode)) return BTR_INVALID_FILE_NAME;
  if (!S_ISREG(info.st_mode)) return BTR_NOT_OUR_FILE;
  identity = {info.st_dev, info.st_ino};
  return BTR_SUCCESS;
}

NameUse LookUpName(const std::string& path, int& error) {
  struct stat info {};
  error = 0;
  if (lstat(path.c_str(), &info) == 0) return NameUse::Taken;
  if (errno == ENOENT) return NameUse::Free;
  error = errno;
  return NameUse::Unusable;
}

bool IsNetworkFileSystemType(std::int64_t statfsType) {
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

int CreateTemporaryFile(const std::string& directory, std::string& name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::array<char, 40> suffix{};
    std::snprintf(suffix.data(), suffix.size(), "/.recman-%016llx.tmp",
                  static_cast<unsigned long long>(random()));
    std::string candidate = directory + suffix.data();
    // Before SQLite has it, so this descriptor can hold no lock of SQLite's.
    const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      name = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int PublishWithoutReplace(const std::string& from, const std::string& to) {
  if (!testhooks::LinkPublishForced()) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  }
  // link refuses an existing name as rename without replace does.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

int SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return result;
}

void LetWalFilesFollowTheFile(const std::string& path) {
  if (access(path.c_str(), W_OK) != 0) return;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string beside = path + suffix;
    struct stat info {};
    if (lstat(beside.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (info.st_uid != geteuid() || (info.st_mode & S_IWUSR) != 0) continue;
    chmod(beside.c_str(), static_cast<mode_t>((info.st_mode & 07777) | S_IWUSR));
  }
}

void RemoveDatabaseFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    unlink((path + suffix).c_str());
}

std::int16_t CreateStatusFromErrno(int error) {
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
