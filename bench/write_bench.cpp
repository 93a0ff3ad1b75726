// Durable writes: BTRCALL insert and update, each its own commit synced to
// disk, against the raw statement on the same file with the same journal
// mode and synchronous setting, and against one bare write and sync.
//
// Inserts take free numbers of the write file and give them back after
// the timed loop, so every run starts from the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "engine_calls.h"
#include "environment.h"
#include "error_records.h"
#include "raw_file.h"

namespace bench {
namespace {

constexpr int Writes = 200;
// A record of the write file that the updates rewrite.
constexpr std::int16_t Updated = 10000;

const std::string& WriteFile() {
  return Environment::Get().Files().Writes();
}

void EngineInsert(benchmark::State& state) {
  EngineHandle file(WriteFile());
  std::int16_t number = 0;
  std::array<std::uint8_t, 2> key{};
  for (auto _ : state) {
    RecordBytes record = RecordOf(number++);
    auto length = static_cast<std::uint16_t>(record.size());
    if (file.Call(BTR_OP_INSERT, record.data(), length, key.data(), 2) != 0) {
      state.SkipWithError("insert failed");
      break;
    }
  }
  if (!Environment::Get().Files().FreeAgain(number)) state.SkipWithError("delete failed");
}

void RawInsert(benchmark::State& state) {
  std::int16_t number = 0;
  {
    RawFile raw(WriteFile());
    for (auto _ : state) {
      const RecordBytes record = RecordOf(number);
      if (!raw.Insert(record, EncodedKey(number++))) {
        state.SkipWithError("insert failed");
        break;
      }
    }
  }
  if (!Environment::Get().Files().FreeAgain(number)) state.SkipWithError("delete failed");
}

void EngineUpdate(benchmark::State& state) {
  EngineHandle file(WriteFile());
  RecordBytes record{};
  std::int16_t key = Updated;
  auto length = static_cast<std::uint16_t>(record.size());
  if (file.Call(BTR_OP_GET_EQUAL, record.data(), length, &key, 2) != 0) {
    state.SkipWithError("read failed");
    return;
  }
  std::uint8_t change = 0;
  for (auto _ : state) {
    record[ErrorRecord::TextOffset] = static_cast<std::uint8_t>('A' + change++ % 26);
    length = static_cast<std::uint16_t>(record.size());
    if (file.Call(BTR_OP_UPDATE, record.data(), length, &key, 2) != 0) {
      state.SkipWithError("update failed");
      break;
    }
  }
}

void RawUpdate(benchmark::State& state) {
  RawFile raw(WriteFile());
  const std::int64_t id = raw.IdOf(EncodedKey(Updated));
  RecordBytes record = RecordOf(Updated);
  std::uint8_t change = 0;
  for (auto _ : state) {
    record[ErrorRecord::TextOffset] = static_cast<std::uint8_t>('A' + change++ % 26);
    if (!raw.Update(id, record)) {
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
    state.SkipWithError("cannot make the sync file");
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

BENCHMARK(EngineInsert)->Apply(Durable);
BENCHMARK(RawInsert)->Apply(Durable);
BENCHMARK(EngineUpdate)->Apply(Durable);
BENCHMARK(RawUpdate)->Apply(Durable);
BENCHMARK(SyncWrite)->Apply(Durable);

}  // namespace
}  // namespace bench
