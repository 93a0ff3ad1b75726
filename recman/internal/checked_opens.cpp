#include "internal/checked_opens.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "internal/side_files.h"

namespace recman {
namespace {

using OpenCall = int (*)(const char*, int, int);
using ChmodCall = int (*)(int, mode_t);

struct Registered {
  FileIdentity identity;
  FileAccess access;
  int count = 0;
};

// Set once, before the first connection, and never changed after.
constinit OpenCall realOpen = nullptr;
constinit ChmodCall realChmod = nullptr;

constinit std::mutex registryMutex;

std::mutex& RegistryMutex() {
  return registryMutex;
}

// Looked up by string_view: an open, called from SQLite, allocates nothing.
using Names = std::map<std::string, Registered, std::less<>>;

// Never destroyed: the engine of the process closes its files while static
// objects are destroyed at its exit.
Names& Registry() {
  static Names* const registry = new Names();
  return *registry;
}

struct Match {
  bool side = false;
  SideKind kind = SideKind::Wal;
  FileIdentity identity;
  FileAccess access;
};

std::optional<Match> Find(const char* path) {
  if (path == nullptr) return std::nullopt;
  const std::string_view name(path);
  std::lock_guard lock(RegistryMutex());
  const Names& registry = Registry();
  if (const auto found = registry.find(name); found != registry.end())
    return Match{false, SideKind::Wal, found->second.identity, found->second.access};
  for (const std::string_view suffix : {"-wal", "-shm", "-journal"}) {
    if (!name.ends_with(suffix) || name.size() == suffix.size()) continue;
    const auto found = registry.find(name.substr(0, name.size() - suffix.size()));
    if (found == registry.end()) return std::nullopt;
    Match match{true, SideKind::Wal, found->second.identity, found->second.access};
    SideKindOfSuffix(suffix, match.kind);
    return match;
  }
  return std::nullopt;
}

// The side file this thread has just opened and judged: SQLite's next
// fchmod of it (an empty file that does not have the file's mode) must not
// give back what SideFileMode took away.
struct JustOpened {
  int fd = -1;
  FileIdentity identity;
  SideKind kind = SideKind::Wal;
  FileAccess access;
};
thread_local JustOpened justOpened;

// The side file this thread's last open for writing was refused: SQLite
// asks for it again read-only at once, and must hear the same.
thread_local const char* refusedName = nullptr;

int Refuse(int fd) {
  close(fd);
  errno = EACCES;
  return -1;
}

// A side file made here, as SQLite would make it: missing, so no one else's.
int MakeSideFile(const char* path, int flags, const Match& match) {
  const int fd = realOpen(path, flags | O_EXCL, 0600);
  if (fd < 0) return fd;
  if (geteuid() == 0 && fchown(fd, match.access.owner, match.access.group) != 0) {
    // A file system that keeps no owners (FAT, some shares) refuses; there
    // the side files are everyone's anyway.
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) return Refuse(fd);
  static_cast<void>(
      realChmod(fd, SideFileMode(match.kind, match.access.mode, info.st_gid, match.access)));
  return fd;
}

int CheckedOpen(const char* path, int flags, int mode) {
  const std::optional<Match> match = Find(path);
  if (!match) return realOpen(path, flags, mode);
  const bool askedAgain = refusedName == path;
  refusedName = nullptr;
  // Never blocked by a FIFO or a device, never through a link.
  const int asked = flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  int fd = -1;
  struct stat info {};
  // A name that comes and goes between the two opens, or whose file a last
  // close removed just after the open, is tried again: it may be made anew.
  for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
    if (match->side && (flags & O_CREAT) != 0) {
      fd = MakeSideFile(path, asked, *match);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) fd = realOpen(path, asked & ~(O_CREAT | O_EXCL), mode);
    if (fd < 0) {
      if (errno != ENOENT || (flags & O_CREAT) == 0) break;
      continue;
    }
    if (fstat(fd, &info) != 0) return Refuse(fd);
    if (match->side && info.st_nlink == 0) {
      close(fd);
      fd = -1;
      errno = ENOENT;
    }
  }
  if (fd < 0) {
    // Made and taken away again and again: someone else keeps the name.
    if (match->side && errno == ENOENT && ((flags & O_CREAT) != 0 || askedAgain)) errno = EACCES;
    if (errno == EACCES && match->side) refusedName = path;
    return -1;
  }
  const FileIdentity identity{info.st_dev, info.st_ino};
  const bool fits = match->side ? TrustedSideFile(info, match->access)
                                : S_ISREG(info.st_mode) && identity == match->identity;
  if (!fits) {
    if (match->side) refusedName = path;
    return Refuse(fd);
  }
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (match->side) justOpened = {fd, identity, match->kind, match->access};
  return fd;
}

int CheckedChmod(int fd, mode_t mode) {
  const JustOpened opened = std::exchange(justOpened, JustOpened{});
  struct stat info {};
  if (opened.fd == fd && fstat(fd, &info) == 0 &&
      FileIdentity{info.st_dev, info.st_ino} == opened.identity)
    mode = SideFileMode(opened.kind, mode, info.st_gid, opened.access);
  return realChmod(fd, mode);
}

bool Install() {
  sqlite3_vfs* unix = sqlite3_vfs_find("unix");
  if (unix == nullptr || unix->iVersion < 3 || unix->xGetSystemCall == nullptr ||
      unix->xSetSystemCall == nullptr)
    return false;
  auto* open = reinterpret_cast<OpenCall>(unix->xGetSystemCall(unix, "open"));
  auto* chmod = reinterpret_cast<ChmodCall>(unix->xGetSystemCall(unix, "fchmod"));
  if (open == nullptr || chmod == nullptr) return false;
  realOpen = open;
  realChmod = chmod;
  if (unix->xSetSystemCall(unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(CheckedOpen)) !=
      SQLITE_OK)
    return false;
  if (unix->xSetSystemCall(unix, "fchmod", reinterpret_cast<sqlite3_syscall_ptr>(CheckedChmod)) !=
      SQLITE_OK) {
    unix->xSetSystemCall(unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(open));
    return false;
  }
  return true;
}

}  // namespace

bool InstallCheckedOpens() {
  static const bool installed = Install();
  return installed;
}

CheckedName::CheckedName(std::string path, const FileIdentity& identity, const FileAccess& access)
    : path_(std::move(path)) {
  std::lock_guard lock(RegistryMutex());
  Registered& entry = Registry()[path_];
  // The latest look at the name is the one its opens are held to.
  entry.identity = identity;
  entry.access = access;
  ++entry.count;
}

CheckedName::~CheckedName() {
  if (path_.empty()) return;
  std::lock_guard lock(RegistryMutex());
  auto& registry = Registry();
  if (const auto found = registry.find(path_);
      found != registry.end() && --found->second.count == 0)
    registry.erase(found);
}

CheckedName::CheckedName(CheckedName&& other) noexcept : path_(std::exchange(other.path_, {})) {}

CheckedName& CheckedName::operator=(CheckedName&& other) noexcept {
  if (this != &other) {
    CheckedName old(std::move(*this));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

}  // namespace recman
