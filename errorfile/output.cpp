#include "errorfile/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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
    unlink(temporary_.c_str());
  }
}

bool Output::Open() {
  if (path_ == "-") return true;
  // Through a symbolic link the file it names is replaced, not the link.
  std::error_code error;
  if (std::filesystem::is_symlink(path_, error)) {
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path_, error);
    if (!error) path_ = resolved.string();
  }
  const std::filesystem::path target(path_);
  const std::string folder =
      target.has_parent_path() ? target.parent_path().string() : std::string(".");
  std::string pattern = folder + "/." + target.filename().string() + ".XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    Fail(errno);
    return false;
  }
  temporary_ = pattern;
  // A file replaced keeps its permissions; a new one gets what the umask
  // leaves, not mkstemp's 0600.
  struct stat old {};
  if (stat(path_.c_str(), &old) == 0) {
    fchmod(fd_, old.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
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
  if (path_ == "-") {
    // A terminal or pipe may still refuse at the close (a full disk behind
    // a redirection to NFS, say).
    if (!failed_ && close(STDOUT_FILENO) != 0 && errno != EINTR) Fail(errno);
    fd_ = -1;
    return !failed_;
  }
  if (fd_ < 0) return false;
  if (!failed_ && fsync(fd_) != 0) Fail(errno);
  const int closed = close(fd_);
  fd_ = -1;
  if (!failed_ && closed != 0) Fail(errno);
  if (!failed_ && rename(temporary_.c_str(), path_.c_str()) != 0) Fail(errno);
  if (failed_) {
    unlink(temporary_.c_str());
    return false;
  }
  // The rename itself lasts only once the folder is synced.
  const std::string folder = std::filesystem::path(path_).has_parent_path()
                                 ? std::filesystem::path(path_).parent_path().string()
                                 : std::string(".");
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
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
