#include "internal/file_hold.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "internal/lock_bytes.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

// The read version byte of an SQLite header: 2 in WAL mode, whatever the
// write version beside it says.
constexpr off_t ReadVersionOffset = 19;

}  // namespace

FileHold::~FileHold() {
  if (fd_ >= 0) close(fd_);
}

FileHold::FileHold(FileHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::int16_t FileHold::Take(const std::string& path, const FileIdentity& identity, HoldKind kind,
                            FileHold& hold) {
  FileHold taking;
  taking.fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (taking.fd_ < 0) return errno == ENOENT ? BTR_FILE_NOT_FOUND : BTR_ACCESS_DENIED;
  struct stat info {};
  if (fstat(taking.fd_, &info) != 0) return BTR_IO_ERROR;
  // The name may have moved to another file since it was looked at.
  if (FileIdentity{info.st_dev, info.st_ino} != identity) return BTR_FILE_IN_USE;
  if (kind == HoldKind::Reading) {
    if (const std::int16_t status = taking.HoldShared(); status != BTR_SUCCESS) return status;
  }
  if (!LockBytes(taking.fd_, F_RDLCK, ReservedByte, 1)) return BTR_FILE_IN_USE;
  hold = std::move(taking);
  return BTR_SUCCESS;
}

std::int16_t FileHold::HoldShared() {
  // As SQLite takes its shared lock: the pending byte first, which a writer
  // on its way to the exclusive lock holds.
  if (!LockBytes(fd_, F_RDLCK, PendingByte, 1)) return BTR_FILE_IN_USE;
  const bool shared = LockBytes(fd_, F_RDLCK, SharedFirst, SharedSize);
  LockBytes(fd_, F_UNLCK, PendingByte, 1);
  return shared ? BTR_SUCCESS : BTR_FILE_IN_USE;
}

void FileHold::Release() {
  if (fd_ >= 0) LockBytes(fd_, F_UNLCK, PendingByte, SharedFirst + SharedSize - PendingByte);
}

bool FileHold::HeaderNamesWal() const {
  std::uint8_t version = 0;
  return fd_ >= 0 && pread(fd_, &version, 1, ReadVersionOffset) == 1 && version == 2;
}

bool FileHold::ReadHeader(std::span<std::uint8_t, 100> header) const {
  return fd_ >= 0 &&
         pread(fd_, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
}

}  // namespace recman
