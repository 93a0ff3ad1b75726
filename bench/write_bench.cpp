// Durable writes: BTRCALL insert and update, each its own commit synced to
// disk, against the raw statement on the same file with the same journal
// mode and synchronous setting, and against one bare write and sync.
//
// The file's state is set by each benchmark, as the cost of a commit
// depends on it: a session's inserts and updates run in a file that has
// been open long enough for its WAL to have wrapped (file_state.h); a
// fresh insert opens the closed file, inserts one record and closes it
// again, as `errfile set` does; a first insert is the insert alone in the
// file just opened, a session's first Save. Inserts take free numbers of
// the write file and give them back after the timed loop, so every run
// starts from the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "cannot_run.h"
#include "environment.h"
#include "error_records.h"
#include "file_state.h"
#include "raw_file.h"
#include "recman/btrcall.h"
#include "tests/support/engine_file.h"

namespace bench {
namespace {

using testsupport::EngineFile;

constexpr int Writes = 200;
constexpr int FreshWrites = 100;
// A record of the write file that the updates rewrite.
constexpr std::int16_t Updated = 10000;
// The records that bring a file into its long session, one page each.
constexpr int SessionRecords = 64;
constexpr std::int16_t SessionFirst = 20000;

const std::string& WriteFile() {
  return Environment::Get().Files().Writes();
}

std::int16_t SessionNumber(int i) {
  return static_cast<std::int16_t>(SessionFirst + 4 * i);
}

std::uint8_t SessionMark(int round) {
  return static_cast<std::uint8_t>('A' + round % 26);
}

bool EngineSessionCommit(EngineFile& file, int round) {
  if (EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION) != BTR_SUCCESS) return false;
  bool written = true;
  for (int i = 0; i < SessionRecords && written; ++i) {
    RecordBytes record{};
    std::int16_t key = SessionNumber(i);
    auto length = static_cast<std::uint16_t>(record.size());
    written = file.Call(BTR_OP_GET_EQUAL, record, length, KeyBytes(key)) == BTR_SUCCESS;
    record[ErrorRecord::TextOffset] = SessionMark(round);
    written = written && file.Call(BTR_OP_UPDATE, record, length, KeyBytes(key)) == BTR_SUCCESS;
  }
  return EngineFile::TransactionCall(BTR_OP_END_TRANSACTION) == BTR_SUCCESS && written;
}

bool RawSessionCommit(RawFile& raw, int round) {
  if (!raw.Begin()) return false;
  bool written = true;
  for (int i = 0; i < SessionRecords && written; ++i) {
    const std::int16_t number = SessionNumber(i);
    RecordBytes record = RecordOf(number);
    record[ErrorRecord::TextOffset] = SessionMark(round);
    written = raw.Update(raw.IdOf(EncodedKey(number)), record);
  }
  return raw.Commit() && written;
}

// Every write benchmark starts from the closed file, one file at rest;
// false, and the benchmark failed, when another left it open.
bool StartsClosed(benchmark::State& state) {
  if (ClosedFile(WriteFile())) return true;
  CannotRun(state, "the write file was left open by an earlier benchmark");
  return false;
}

// Opens the write file and brings it into its long session; false, and the
// benchmark failed, when that cannot be done.
bool EngineSession(benchmark::State& state, std::optional<EngineFile>& file) {
  if (!StartsClosed(state)) return false;
  file.emplace();
  if (file->Open(WriteFile()) != BTR_SUCCESS || !IntoLongSession(WriteFile(), [&file](int round) {
        return EngineSessionCommit(*file, round);
      })) {
    CannotRun(state, "the write file did not come into its long session");
    return false;
  }
  return true;
}

bool RawSession(benchmark::State& state, std::optional<RawFile>& raw) {
  if (!StartsClosed(state)) return false;
  raw.emplace(WriteFile());
  if (!raw->Ready() ||
      !IntoLongSession(WriteFile(), [&raw](int round) { return RawSessionCommit(*raw, round); })) {
    CannotRun(state, "the write file did not come into its long session");
    return false;
  }
  return true;
}

void GiveBack(benchmark::State& state, int count) {
  if (!Environment::Get().Files().FreeAgain(count)) state.SkipWithError("delete failed");
}

void EngineInsert(benchmark::State& state) {
  std::optional<EngineFile> file;
  if (!EngineSession(state, file)) return;
  std::int16_t number = 0;
  std::array<std::uint8_t, 2> key{};
  for (auto _ : state) {
    RecordBytes record = RecordOf(number++);
    auto length = static_cast<std::uint16_t>(record.size());
    if (file->Call(BTR_OP_INSERT, record, length, key) != BTR_SUCCESS) {
      state.SkipWithError("insert failed");
      break;
    }
  }
  GiveBack(state, number);
}

void RawInsert(benchmark::State& state) {
  std::int16_t number = 0;
  {
    std::optional<RawFile> raw;
    if (!RawSession(state, raw)) return;
    for (auto _ : state) {
      const RecordBytes record = RecordOf(number);
      if (!raw->Insert(record, EncodedKey(number++))) {
        state.SkipWithError("insert failed");
        break;
      }
    }
  }
  GiveBack(state, number);
}

// Opens the closed file, inserts one record and closes it again; with
// insertAlone only the insert is timed (a session's first Save), else the
// whole of it (errfile set).
void FreshInserts(benchmark::State& state, bool insertAlone) {
  if (!StartsClosed(state)) return;
  std::int16_t number = 0;
  std::array<std::uint8_t, 2> key{};
  for (auto _ : state) {
    EngineFile file;
    const std::int16_t opened = file.Open(WriteFile());
    RecordBytes record = RecordOf(number++);
    auto length = static_cast<std::uint16_t>(record.size());
    const auto start = std::chrono::steady_clock::now();
    const std::int16_t status =
        opened != BTR_SUCCESS ? opened : file.Call(BTR_OP_INSERT, record, length, key);
    if (insertAlone) {
      state.SetIterationTime(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (status != BTR_SUCCESS) {
      state.SkipWithError("open or insert failed");
      break;
    }
  }
  GiveBack(state, number);
}

void EngineInsertFresh(benchmark::State& state) {
  FreshInserts(state, false);
}

void EngineInsertFirst(benchmark::State& state) {
  FreshInserts(state, true);
}

void RawInsertFresh(benchmark::State& state) {
  if (!StartsClosed(state)) return;
  std::int16_t number = 0;
  for (auto _ : state) {
    const RecordBytes record = RecordOf(number);
    if (!InsertOnce(WriteFile(), record, EncodedKey(number++))) {
      state.SkipWithError("insert failed");
      break;
    }
  }
  GiveBack(state, number);
}

void EngineUpdate(benchmark::State& state) {
  std::optional<EngineFile> file;
  if (!EngineSession(state, file)) return;
  RecordBytes record{};
  std::int16_t key = Updated;
  auto length = static_cast<std::uint16_t>(record.size());
  if (file->Call(BTR_OP_GET_EQUAL, record, length, KeyBytes(key)) != BTR_SUCCESS) {
    CannotRun(state, "read failed");
    return;
  }
  std::uint8_t change = 0;
  for (auto _ : state) {
    record[ErrorRecord::TextOffset] = static_cast<std::uint8_t>('A' + change++ % 26);
    length = static_cast<std::uint16_t>(record.size());
    if (file->Call(BTR_OP_UPDATE, record, length, KeyBytes(key)) != BTR_SUCCESS) {
      state.SkipWithError("update failed");
      break;
    }
  }
}

void RawUpdate(benchmark::State& state) {
  std::optional<RawFile> raw;
  if (!RawSession(state, raw)) return;
  const std::int64_t id = raw->IdOf(EncodedKey(Updated));
  RecordBytes record = RecordOf(Updated);
  std::uint8_t change = 0;
  for (auto _ : state) {
    record[ErrorRecord::TextOffset] = static_cast<std::uint8_t>('A' + change++ % 26);
    if (!raw->Update(id, record)) {
      state.SkipWithError("update failed");
      break;
    }
  }
}

// 1 KiB written over the start of a file beside the others and synced the
// way SQLite syncs a commit on Linux (fdatasync).
void SyncWrite(benchmark::State& state) {
  const std::string path = Environment::Get().Files().PathOf("sync.bin");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::array<char, 1024> block{};
  if (fd < 0 || pwrite(fd, block.data(), block.size(), 0) != 1024 || fsync(fd) != 0) {
    CannotRun(state, "cannot make the sync file");
    if (fd >= 0) close(fd);
    return;
  }
  char change = 0;
  for (auto _ : state) {
    block[0] = change++;
    if (pwrite(fd, block.data(), block.size(), 0) != 1024 || fdatasync(fd) != 0) {
      state.SkipWithError("write failed");
      break;
    }
  }
  close(fd);
}

void Durable(benchmark::internal::Benchmark* b) {
  b->Iterations(Writes)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void FreshDurable(benchmark::internal::Benchmark* b) {
  b->Iterations(FreshWrites)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(EngineInsert)->Apply(Durable);
BENCHMARK(RawInsert)->Apply(Durable);
BENCHMARK(EngineInsertFresh)->Apply(FreshDurable);
BENCHMARK(RawInsertFresh)->Apply(FreshDurable);
BENCHMARK(EngineInsertFirst)
    ->Iterations(FreshWrites)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineUpdate)->Apply(Durable);
BENCHMARK(RawUpdate)->Apply(Durable);
BENCHMARK(SyncWrite)->Apply(Durable);

}  // namespace
}  // namespace bench
