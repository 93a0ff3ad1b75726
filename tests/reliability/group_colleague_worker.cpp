// A colleague in the owner's group, in a folder the group may write: he may
// rename and truncate what lies beside the file, and keeps doing so until
// his input ends.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "tests/reliability/worker_modes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/line_child.h"

namespace reliability {
namespace {

using testsupport::SayToParent;

bool InputEnded() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return false;
  char byte = 0;
  return read(STDIN_FILENO, &byte, 1) <= 0;
}

}  // namespace

int RunWalSwapper(const std::string& path) {
  if (!DropPrivileges()) {
    SayToParent("fail drop");
    return 3;
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const std::string fifo = folder + "/.swap-fifo";
  const std::string plain = folder + "/.swap-file";
  const std::string wal = path + "-wal";
  long swaps = 0;
  std::mt19937 random(static_cast<std::uint32_t>(getpid()));
  // A moment of up to 300 microseconds, spent awake.
  const auto pause = [&] {
    const auto until =
        std::chrono::steady_clock::now() +
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random));
    while (std::chrono::steady_clock::now() < until) {
    }
  };
  SayToParent("swapping");
  for (long round = 0; !InputEnded(); ++round) {
    // The name freed for a moment, so that the owner's open makes her own
    // WAL there and finds it hers; then his takes its place.
    const bool asFifo = round % 2 == 0;
    // Readable by the owner, not writable: her open for writing fails, and
    // SQLite opens it again for reading.
    if (asFifo) {
      mkfifo(fifo.c_str(), 0644);
    } else {
      testsupport::WriteAll(plain, "");
      chmod(plain.c_str(), 0644);
    }
    unlink(wal.c_str());
    pause();
    if (rename((asFifo ? fifo : plain).c_str(), wal.c_str()) == 0) ++swaps;
    pause();
  }
  unlink(fifo.c_str());
  unlink(plain.c_str());
  SayToParent("swapped " + std::to_string(swaps));
  return 0;
}

int RunIndexTruncator(const std::string& path) {
  if (!DropPrivileges()) {
    SayToParent("fail drop");
    return 3;
  }
  const std::string index = path + "-shm";
  long cuts = 0;
  std::mt19937 random(static_cast<std::uint32_t>(getpid()));
  SayToParent("truncating");
  while (!InputEnded()) {
    struct stat info {};
    if (stat(index.c_str(), &info) != 0 || info.st_size == 0 || truncate(index.c_str(), 0) != 0)
      continue;
    ++cuts;
    // A moment of up to 3 ms between cuts, in which the owner's writes go on.
    const auto until =
        std::chrono::steady_clock::now() +
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random));
    while (std::chrono::steady_clock::now() < until && !InputEnded()) {
    }
  }
  SayToParent("truncated " + std::to_string(cuts));
  return 0;
}

}  // namespace reliability
