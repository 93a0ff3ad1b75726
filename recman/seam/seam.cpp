#include "recman/seam.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "recman/btrcall.h"
#include "status/user_name.h"

namespace {

// SQLite's journal, its index and the rollback journal, which live beside
// the file while it is open.
constexpr const char* SideFileSuffixes[] = {"-wal", "-shm", "-journal"};

std::int16_t VerifyThroughEngine(const std::string& path, std::string& report) {
  // Twenty problems of a line each fit with room to spare.
  report.assign(4096, '\0');
  const std::int16_t status =
      RecmanVerify(path.c_str(), report.data(), static_cast<std::uint32_t>(report.size()));
  report.resize(std::strlen(report.c_str()));
  return status;
}

bool EngineMayWrite(const std::string& path) {
  // The journal is made beside the file, so its folder counts too.
  const std::filesystem::path file = std::filesystem::absolute(path);
  return faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 &&
         faccessat(AT_FDCWD, file.parent_path().c_str(), W_OK, AT_EACCESS) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The name a path stands for, its folder resolved through any link.
std::filesystem::path NameOf(const std::string& path) {
  std::error_code error;
  const std::filesystem::path name = std::filesystem::weakly_canonical(path, error);
  return error ? std::filesystem::absolute(path).lexically_normal() : name;
}

bool IsFileOrAnEngineSideFile(const std::string& output, const std::string& path) {
  if (SameFile(output, path)) return true;
  // A side file that does not exist yet is made, and at the last close
  // removed, by the engine: an output under its name would be lost.
  const std::filesystem::path outputName = NameOf(output);
  const std::filesystem::path fileName = NameOf(path);
  for (const char* suffix : SideFileSuffixes) {
    if (SameFile(output, path + suffix)) return true;
    if (outputName == std::filesystem::path(fileName.string() + suffix)) return true;
  }
  return false;
}

// A side file that is neither the user's nor the file owner's, not a plain
// file of one name, or writable by others than the file is (a colleague's,
// in a shared folder, which the user may not remove): the engine refuses
// to write beside it.
std::string EngineSideFileInTheWay(const std::string& path) {
  struct stat owner {};
  const bool exists = stat(path.c_str(), &owner) == 0;
  for (const char* suffix : SideFileSuffixes) {
    const std::string name = path + suffix;
    struct stat side {};
    if (lstat(name.c_str(), &side) != 0) continue;
    const bool mine = side.st_uid == geteuid() || (exists && side.st_uid == owner.st_uid);
    const bool openToOthers =
        (side.st_mode & S_IWOTH) != 0 && (!exists || (owner.st_mode & S_IWOTH) == 0);
    if (mine && S_ISREG(side.st_mode) && side.st_nlink == 1 && !openToOthers) continue;
    const auto slash = name.find_last_of('/');
    return (slash == std::string::npos ? name : name.substr(slash + 1)) + " of user " +
           UserName(side.st_uid) + " is in the way";
  }
  return {};
}

}  // namespace

RecordManager RecmanRecordManager() {
  return {BTRCALL,
          VerifyThroughEngine,
          EngineMayWrite,
          IsFileOrAnEngineSideFile,
          EngineSideFileInTheWay,
          [](const void* positionBlock, std::uint64_t& count) {
            return RecmanChangeCount(positionBlock, &count);
          }};
}
