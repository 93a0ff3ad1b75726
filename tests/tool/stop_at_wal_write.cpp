// Preloaded (LD_PRELOAD) into a program under test, and into everything it
// starts: just before the process's N-th write to a file whose name ends in
// -wal (SQLite's journal, written at each commit), it writes its process id
// to a file and stops itself with SIGSTOP, so that a test can look at the
// files in the middle of a commit and then kill the program for real.
//
//   VELLUMCRAFT_STOP_AT_WAL_WRITE=N      the write to stop before, from 1
//   VELLUMCRAFT_STOPPED_PID_FILE=PATH    where the process id goes
//
// Without the first the writes only pass through.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<long> walWrites{0};

bool IsJournal(int fd) {
  char name[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
  return n > 4 && std::memcmp(name + n - 4, "-wal", 4) == 0;
}

void StopIfDue(int fd) {
  const char* at = std::getenv("VELLUMCRAFT_STOP_AT_WAL_WRITE");
  if (at == nullptr || !IsJournal(fd)) return;
  if (++walWrites != std::atol(at)) return;
  if (const char* pidFile = std::getenv("VELLUMCRAFT_STOPPED_PID_FILE")) {
    // Written whole under another name, so the test never reads half of it.
    const std::string temporary = std::string(pidFile) + ".part";
    if (std::FILE* out = std::fopen(temporary.c_str(), "w")) {
      std::fprintf(out, "%d\n", static_cast<int>(getpid()));
      std::fclose(out);
      std::rename(temporary.c_str(), pidFile);
    }
  }
  raise(SIGSTOP);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  StopIfDue(fd);
  return real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  StopIfDue(fd);
  return real(fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  StopIfDue(fd);
  return real(fd, buffer, count);
}

}  // extern "C"
