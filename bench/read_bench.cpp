// Reads: BTRCALL against the raw statement doing the same lookup on the
// same file, and the record file layer against the BTRCALL it wraps.
#include <benchmark/benchmark.h>

#include <random>

#include "cannot_run.h"
#include "environment.h"
#include "error_records.h"
#include "raw_file.h"
#include "recfile/record_file.h"
#include "recman/btrcall.h"
#include "status/status_handler.h"
#include "tests/support/engine_file.h"

namespace bench {
namespace {

using testsupport::EngineFile;

// Times single-record lookups and steps through files of chosen sizes, once through the engine's
// call interface, once through prepared SQLite statements and, for equal lookups, once through the
// record file layer. Each benchmark opens its file and picks its keys before the timed loop, so a
// loop pass holds little more than the one operation. Lookups share one pseudo-random walk of
// keys, and steps share one restart rule, which keeps the paired figures comparable. The size
// comes in as the benchmark's argument, set by the registrations at the end.
constexpr std::size_t Sizes[] = {1024, 16384, 65536};

// Relies on the benchmark being registered with an argument; AllSizes and Largest both give one.
std::size_t Records(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

const std::string& ReadFile(const benchmark::State& state) {
  return Environment::Get().Files().Reads(Records(state));
}

// The same random walk over the file's numbers for both sides.
std::vector<std::int16_t> RandomNumbers(std::size_t records) {
  const std::vector<std::int16_t> numbers = BenchFiles::NumbersOf(records);
  // The fixed seed gives every benchmark of one size the same sequence of keys, so a pair differs
  // only in the code under test.
  std::mt19937 random(42);
  // Both bounds are inclusive, hence the minus one; an empty list would wrap it round, so records
  // must not be zero.
  std::uniform_int_distribution<std::size_t> pick(0, numbers.size() - 1);
  // Draws may repeat, and the callers start the walk again after 4096 lookups. On the 65536-record
  // file it therefore touches at most one record in sixteen.
  std::vector<std::int16_t> walk(4096);
  for (auto& number : walk)
    number = numbers[pick(random)];
  return walk;
}

// Opens the read file of the benchmark's size; false, and the benchmark
// failed, when it does not open.
bool OpenReadFile(benchmark::State& state, EngineFile& file) {
  // On false the caller must return at once, before its timing loop.
  if (file.Open(ReadFile(state)) == BTR_SUCCESS) return true;
  CannotRun(state, "open failed");
  return false;
}

void EngineLookup(benchmark::State& state, std::uint16_t operation) {
  EngineFile file;
  if (!OpenReadFile(state, file)) return;
  const std::vector<std::int16_t> walk = RandomNumbers(Records(state));
  RecordBytes data{};
  std::size_t i = 0;
  for (auto _ : state) {
    // A copy, so nothing the call writes to the key can alter the walk.
    std::int16_t key = walk[i++ % walk.size()];
    auto length = static_cast<std::uint16_t>(data.size());
    if (file.Call(operation, data, length, KeyBytes(key)) != BTR_SUCCESS) {
      state.SkipWithError("lookup failed");
      break;
    }
  }
}

void EngineEqual(benchmark::State& state) {
  EngineLookup(state, BTR_OP_GET_EQUAL);
}

void EngineKeyOnly(benchmark::State& state) {
  // Adding the bias asks for the key without the record, to match RawFile::KeyOnly, which takes no
  // data buffer.
  EngineLookup(state, BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS);
}

void RawEqual(benchmark::State& state) {
  RawFile raw(ReadFile(state));
  const std::vector<std::int16_t> walk = RandomNumbers(Records(state));
  RecordBytes data{};
  std::array<std::uint8_t, 2> found{};
  std::size_t i = 0;
  for (auto _ : state) {
    // Encoding happens inside the timed loop, so its cost counts towards the raw side.
    const auto key = EncodedKey(walk[i++ % walk.size()]);
    if (!raw.Equal(key, data, found)) {
      state.SkipWithError("lookup failed");
      break;
    }
  }
}

void RawKeyOnly(benchmark::State& state) {
  RawFile raw(ReadFile(state));
  const std::vector<std::int16_t> walk = RandomNumbers(Records(state));
  std::array<std::uint8_t, 2> found{};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto key = EncodedKey(walk[i++ % walk.size()]);
    if (!raw.KeyOnly(key, found)) {
      state.SkipWithError("lookup failed");
      break;
    }
  }
}

// Steps through the file; at its end starts again from the first record,
// as both sides do at the same places.
void EngineStep(benchmark::State& state, std::uint16_t step, std::uint16_t restart) {
  EngineFile file;
  if (!OpenReadFile(state, file)) return;
  RecordBytes data{};
  std::int16_t key = 0;
  auto length = static_cast<std::uint16_t>(data.size());
  // Gives the first timed step a position to move from.
  file.Call(restart, data, length, KeyBytes(key));
  for (auto _ : state) {
    // Set to the whole buffer again for each step, so no earlier call's length carries over.
    length = static_cast<std::uint16_t>(data.size());
    std::int16_t status = file.Call(step, data, length, KeyBytes(key));
    // The restart falls in the same pass as the failed step. With 1024 records, a lap is 1023
    // plain steps and one pass of two calls.
    if (status == BTR_END_OF_FILE) status = file.Call(restart, data, length, KeyBytes(key));
    if (status != BTR_SUCCESS) {
      state.SkipWithError("step failed");
      break;
    }
  }
}

void EngineNext(benchmark::State& state) {
  EngineStep(state, BTR_OP_GET_NEXT, BTR_OP_GET_FIRST);
}

void EnginePrevious(benchmark::State& state) {
  EngineStep(state, BTR_OP_GET_PREVIOUS, BTR_OP_GET_LAST);
}

void EngineFirst(benchmark::State& state) {
  EngineStep(state, BTR_OP_GET_FIRST, BTR_OP_GET_FIRST);
}

using RawStep = bool (RawFile::*)(std::array<std::uint8_t, 2>&, std::span<std::uint8_t>);

void RawSteps(benchmark::State& state, RawStep step, RawStep restart) {
  RawFile raw(ReadFile(state));
  RecordBytes data{};
  std::array<std::uint8_t, 2> key{};
  (raw.*restart)(key, data);
  for (auto _ : state) {
    // A false step does not say why no row came, so the restart is tried, and only its failure too
    // ends the run.
    if (!(raw.*step)(key, data) && !(raw.*restart)(key, data)) {
      state.SkipWithError("step failed");
      break;
    }
  }
}

void RawNext(benchmark::State& state) {
  RawSteps(state, &RawFile::Next, &RawFile::First);
}

void RawPrevious(benchmark::State& state) {
  RawSteps(state, &RawFile::Previous, &RawFile::Last);
}

void RawFirst(benchmark::State& state) {
  RawSteps(state, &RawFile::First, &RawFile::First);
}

// The editor's way to a record: the key built, then GetRecord, with the
// status handler asked after the call.
void RecordFileEqual(benchmark::State& state) {
  StatusHandler handler(nullptr);
  RecordBytes buffer{};
  // The handler and buffer are declared before the file, so they outlive it.
  RecordFile file(ReadFile(state), &handler, buffer.data(),
                  static_cast<std::uint16_t>(buffer.size()));
  file.Open(0, "");
  if (file.GetStatus() != BTR_SUCCESS) {
    CannotRun(state, "open failed");
    return;
  }
  const std::vector<std::int16_t> walk = RandomNumbers(Records(state));
  std::size_t i = 0;
  for (auto _ : state) {
    const std::int16_t number = walk[i++ % walk.size()];
    // GetRecord looks up the key built here, so this must come first, and both are timed.
    file.BuildKey({ValueBytes(number)});
    file.GetRecord(BTR_OP_GET_EQUAL, 0);
    if (file.GetStatus() != BTR_SUCCESS) {
      state.SkipWithError("lookup failed");
      break;
    }
  }
  file.Close();
}

void Timed(benchmark::internal::Benchmark* b) {
  b->MinTime(0.2)->Unit(benchmark::kMicrosecond);
}

void AllSizes(benchmark::internal::Benchmark* b) {
  // Each size becomes a run of its own, which shows how the cost grows with the file.
  for (const std::size_t size : Sizes)
    b->Arg(static_cast<std::int64_t>(size));
  Timed(b);
}

void Largest(benchmark::internal::Benchmark* b) {
  b->Arg(65536);
  Timed(b);
}

BENCHMARK(EngineEqual)->Apply(AllSizes);
BENCHMARK(RawEqual)->Apply(AllSizes);
BENCHMARK(EngineKeyOnly)->Apply(AllSizes);
BENCHMARK(RawKeyOnly)->Apply(AllSizes);
BENCHMARK(EngineNext)->Apply(AllSizes);
BENCHMARK(RawNext)->Apply(AllSizes);
// From here on only the 65536-record file is measured.
BENCHMARK(EnginePrevious)->Apply(Largest);
BENCHMARK(RawPrevious)->Apply(Largest);
BENCHMARK(EngineFirst)->Apply(Largest);
BENCHMARK(RawFirst)->Apply(Largest);
BENCHMARK(RecordFileEqual)->Apply(Largest);

}  // namespace
}  // namespace bench
