// A colleague who may only read the file and holds whatever locks a read
// descriptor can take: a read lock over every byte of the file and of each
// file beside it that he can open.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <string>

#include "tests/reliability/worker_modes.h"
#include "tests/support/line_child.h"

namespace reliability {
namespace {

// Descriptors stay open for as long as the worker lives: their locks with them.
bool Squat(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of any file, the lock bytes at 1 GiB too
  if (fcntl(fd, F_SETLK, &lock) == 0) return true;
  close(fd);
  return false;
}

}  // namespace

int RunSquatter(const std::string& path) {
  using testsupport::SayToParent;
  if (!DropPrivileges()) {
    SayToParent("fail drop");
    return 3;
  }
  const std::array<std::string, 4> suffixes{"", "-wal", "-shm", "-journal"};
  std::array<bool, 4> held{};
  std::string line = "again";
  do {
    if (line != "again") continue;
    std::string said = "squat";
    for (std::size_t n = 0; n < suffixes.size(); ++n) {
      if (!held[n]) held[n] = Squat(path + suffixes[n]);
      said += " " + std::string(n == 0 ? "file" : suffixes[n].substr(1)) + ":" +
              (held[n] ? "held" : "refused");
    }
    SayToParent(said);
  } while (std::getline(std::cin, line));
  return 0;
}

}  // namespace reliability
