#include "internal/file_under_construction.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "internal/file_system.h"
#include "internal/lock_bytes.h"

namespace recman {
namespace {

constexpr char Prefix[] = ".recman-";
constexpr std::size_t HexDigits = 16;
constexpr char Suffix[] = ".tmp";

// The length of the temporary file's own name within name, or 0 when name
// is neither such a file nor one of its side files.
std::size_t TemporaryPart(const std::string& name) {
  const std::size_t prefix = sizeof Prefix - 1;
  const std::size_t length = prefix + HexDigits + sizeof Suffix - 1;
  if (name.size() < length || name.compare(0, prefix, Prefix) != 0 ||
      name.compare(prefix + HexDigits, sizeof Suffix - 1, Suffix) != 0)
    return 0;
  for (std::size_t i = prefix; i < prefix + HexDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  }
  const std::string rest = name.substr(length);
  return rest.empty() || rest == "-wal" || rest == "-shm" || rest == "-journal" ? length : 0;
}

bool SameFile(int fd, const std::string& path) {
  struct stat open {};
  struct stat named {};
  return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

FileUnderConstruction::~FileUnderConstruction() {
  if (fd_ >= 0) close(fd_);
}

int FileUnderConstruction::Make(const std::string& directory) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::array<char, 40> suffix{};
    std::snprintf(suffix.data(), suffix.size(), "/%s%016llx%s", Prefix,
                  static_cast<unsigned long long>(random()), Suffix);
    std::string candidate = directory + suffix.data();
    // Before SQLite has it, so this descriptor can hold no lock of SQLite's.
    const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno != EEXIST) return errno;
      continue;
    }
    // A sweep that found the file before its mark holds the mark itself
    // while it removes the file: then the name is gone, and a fresh one is
    // taken.
    if (LockBytes(fd, F_WRLCK, BuildingByte, 1) && SameFile(fd, candidate)) {
      fd_ = fd;
      name_ = std::move(candidate);
      return 0;
    }
    close(fd);
  }
  return EEXIST;
}

void RemoveAbandonedBuilds(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(directory.c_str()); listing != nullptr) {
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (TemporaryPart(name) != 0) names.push_back(name);
    }
    closedir(listing);
  }
  for (const std::string& name : names) {
    const std::string own = directory + "/" + name.substr(0, TemporaryPart(name));
    if (own.size() != directory.size() + 1 + name.size()) {
      // A side file whose temporary file is gone belongs to no live build.
      struct stat info {};
      if (lstat(own.c_str(), &info) != 0 && errno == ENOENT)
        unlink((directory + "/" + name).c_str());
      continue;
    }
    // The temporary file of nothing SQLite of this process uses: closing the
    // descriptor drops no lock of SQLite's.
    const int fd = open(own.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (LockBytes(fd, F_WRLCK, BuildingByte, 1) && SameFile(fd, own)) RemoveDatabaseFiles(own);
    close(fd);
  }
}

}  // namespace recman
