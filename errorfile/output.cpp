#include "errorfile/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "status/user_name.h"

namespace {

std::string FolderOf(const std::string& path) {
  const std::filesystem::path target(path);
  return target.has_parent_path() ? target.parent_path().string() : std::string(".");
}

// A link that anyone else could have laid in a folder others may write is
// followed only when it is the user's, root's or the folder's owner's.
bool MayFollow(const struct stat& link, const std::string& folder) {
  if (link.st_uid == geteuid() || link.st_uid == 0) return true;
  struct stat place {};
  if (stat(folder.c_str(), &place) != 0) return false;
  const bool shared = (place.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
  return !shared || link.st_uid == place.st_uid;
}

}  // namespace

Output::Output(std::string path, Report report)
    : path_(std::move(path)), report_(std::move(report)) {
  buffer_.reserve(BufferSize);
  if (path_ == "-") {
    fd_ = STDOUT_FILENO;
    terminal_ = isatty(STDOUT_FILENO) == 1;
  }
}

Output::~Output() {
  if (path_ != "-" && fd_ >= 0) {
    close(fd_);
    if (!straight_) unlink(temporary_.c_str());
  }
}

bool Output::Refuse(const std::string& why) {
  failed_ = true;
  report_("the output " + path_ + " " + why + "; nothing was written");
  return false;
}

bool Output::FollowLinks() {
  target_ = path_;
  // As many links as the kernel follows in one name.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (lstat(target_.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    const std::string folder = FolderOf(target_);
    if (!MayFollow(info, folder))
      return Refuse("is a link of user " + UserName(info.st_uid) + " in a folder others may write");
    std::error_code error;
    const std::filesystem::path named = std::filesystem::read_symlink(target_, error);
    if (error) {
      Fail(error.value());
      return false;
    }
    target_ =
        named.is_absolute() ? named.string() : (std::filesystem::path(folder) / named).string();
  }
  Fail(ELOOP);
  return false;
}

bool Output::OpenTemporary() {
  const std::string pattern =
      FolderOf(target_) + "/." + std::filesystem::path(target_).filename().string() + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    Fail(errno);
    return false;
  }
  temporary_ = name.data();
  struct stat old {};
  if (lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // Owner first: a change of owner clears the set-id bits the mode then
    // gives back. A user who may not give the file away keeps what group he
    // may.
    if (fchown(fd_, old.st_uid, old.st_gid) != 0 &&
        fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither: the new file stays his own, with his group.
    }
    fchmod(fd_, old.st_mode & 07777);
  } else {
    // A new file gets what the umask leaves, not mkstemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
  return true;
}

bool Output::Open() {
  if (path_ == "-") return true;
  if (!FollowLinks()) return false;
  struct stat info {};
  if (lstat(target_.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return OpenTemporary();
  if (S_ISDIR(info.st_mode)) {
    Fail(EISDIR);
    return false;
  }
  // A device or a FIFO takes the bytes as they come; a FIFO's reader is
  // waited for, as a shell's redirection waits.
  fd_ = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    Fail(errno);
    return false;
  }
  if (fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    // Made a plain file since it was looked at: replaced as one.
    close(fd_);
    fd_ = -1;
    return OpenTemporary();
  }
  straight_ = true;
  terminal_ = isatty(fd_) == 1;
  return true;
}

void Output::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > BufferSize) Flush();
  if (bytes.size() >= BufferSize) {
    buffer_.append(bytes);
    Flush();
    return;
  }
  buffer_.append(bytes);
}

void Output::Flush() {
  std::size_t done = 0;
  while (!failed_ && done < buffer_.size()) {
    const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void Output::Fail(int error) {
  if (failed_) return;
  failed_ = true;
  report_("cannot write " + (path_ == "-" ? std::string("standard output") : path_) + ": " +
          std::strerror(error));
}

bool Output::Finish() {
  if (finished_) return !failed_;
  finished_ = true;
  Flush();
  if (path_ == "-" || straight_) {
    // A terminal, pipe or device may still refuse at the close (a full disk
    // behind a redirection to NFS, say).
    if (!failed_ && close(fd_) != 0 && errno != EINTR) Fail(errno);
    fd_ = -1;
    return !failed_;
  }
  if (fd_ < 0) return false;
  if (!failed_ && fsync(fd_) != 0) Fail(errno);
  const int closed = close(fd_);
  fd_ = -1;
  if (!failed_ && closed != 0) Fail(errno);
  // Over the name at the end of the links: a link laid there since is
  // replaced itself, not followed.
  if (!failed_ && rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
  if (failed_) {
    unlink(temporary_.c_str());
    return false;
  }
  // The rename itself lasts only once the folder is synced.
  if (const int dir = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool SameFile(const std::string& path, const std::string& input) {
  struct stat a {};
  struct stat b {};
  if (stat(path.c_str(), &a) != 0 || stat(input.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
