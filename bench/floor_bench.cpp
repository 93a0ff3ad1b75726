// The floors under the figures, measured on the same disk in the same run:
// what no program can do a durable write in less than while the file stays
// one file at rest (a side file made, written and synced with its folder,
// the bytes written back into the file and synced, the side file removed:
// what SQLite's WAL does for one commit between an open and a close), and
// what starting any program costs (/bin/true, spawned and waited for).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "cannot_run.h"
#include "environment.h"
#include "tests/support/timed_child.h"

namespace bench {
namespace {

using namespace std::chrono_literals;

// A commit of one record: its table page, its index page and the page of
// SQLite's id counter.
constexpr std::size_t Pages = 3;
constexpr std::size_t PageSize = 4096;

void FloorFreshWrite(benchmark::State& state) {
  BenchFiles& files = Environment::Get().Files();
  const std::string path = files.PathOf("floor.bin");
  const std::string side = path + "-side";
  const int folder = open(files.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::array<char, Pages * PageSize> pages{};
  if (folder < 0 || fd < 0 ||
      pwrite(fd, pages.data(), pages.size(), 0) != static_cast<ssize_t>(pages.size()) ||
      fsync(fd) != 0) {
    CannotRun(state, "cannot make the floor's file");
    if (fd >= 0) close(fd);
    if (folder >= 0) close(folder);
    return;
  }
  char change = 0;
  for (auto _ : state) {
    pages[0] = change++;
    const int sideFd = open(side.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool done =
        sideFd >= 0 &&
        pwrite(sideFd, pages.data(), pages.size(), 0) == static_cast<ssize_t>(pages.size()) &&
        fdatasync(sideFd) == 0 && fsync(folder) == 0 &&
        pwrite(fd, pages.data(), pages.size(), 0) == static_cast<ssize_t>(pages.size()) &&
        fdatasync(fd) == 0;
    if (sideFd >= 0) close(sideFd);
    if (!done || unlink(side.c_str()) != 0) {
      state.SkipWithError("a write failed");
      break;
    }
  }
  close(fd);
  close(folder);
}

void FloorProcess(benchmark::State& state) {
  for (auto _ : state) {
    testsupport::TimedChild child({"/bin/true"}, {"PATH=/usr/bin:/bin"},
                                  Environment::Get().Files().Folder().string());
    const std::optional<testsupport::ChildResult> run = child.Wait(10s);
    if (!run || run->exitStatus != 0) {
      state.SkipWithError("/bin/true did not run");
      break;
    }
    state.SetIterationTime(run->seconds);
  }
}

BENCHMARK(FloorFreshWrite)->Iterations(100)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorProcess)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
