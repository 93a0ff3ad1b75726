// The engine against raw SQLite prepared statements doing the same work on a
// file of the same layout: the editor's error-message file, 984-byte records
// keyed on a 16-bit integer, 65,536 records (every key) once the inserts are
// done. Both files are built by the engine; the raw side uses the engine's
// schema and key encoding with WAL and synchronous=FULL, as the engine does.
//
// Run once: the insert benchmarks come first and fill the reserved keys, then
// equal and next read the full files.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "recman/btrcall.h"

namespace {

constexpr std::uint16_t RecordLength = 984;
constexpr int Inserts = 2000;  // keys left free for the insert benchmarks
// Build leaves out the keys 10000 to 11999.
constexpr int FirstFree = 10000;

using Block = std::array<std::uint8_t, 128>;

// Lays out one record: the number in bytes 0 and 1 in the machine's byte order, 20 in byte 2, that
// many 'n' in bytes 3 to 22, and 400 't' in bytes 83 to 482. The rest is zero.
std::vector<std::uint8_t> Record(std::int16_t number) {
  std::vector<std::uint8_t> record(RecordLength, 0);
  std::memcpy(record.data(), &number, sizeof number);
  record[2] = 20;
  std::memset(&record[3], 'n', 20);
  std::memset(&record[83], 't', 400);
  return record;
}

// The engine's index value of a 16-bit integer key.
std::array<std::uint8_t, 2> Encoded(std::int16_t number) {
  // SQLite compares blobs byte by byte, so the high byte goes first and its sign bit is flipped to
  // make that order the numeric one. -32768 becomes 00 00, -1 becomes 7F FF, 0 becomes 80 00 and
  // 32767 becomes FF FF. Without the flip, negative numbers would sort after positive ones.
  const auto bits = static_cast<std::uint16_t>(number);
  return {static_cast<std::uint8_t>((bits >> 8) ^ 0x80), static_cast<std::uint8_t>(bits & 0xFF)};
}

bool Reserved(int number) {
  return number >= FirstFree && number < FirstFree + Inserts;
}

// The length is a by-value copy whose address goes to the engine, so a length written back is
// dropped and callers can pass constants. The same block has to be passed from the open through to
// the close.
std::int16_t Call(std::uint16_t operation, Block& block, void* data, std::uint16_t length,
                  void* key, std::uint8_t keyLength, std::int8_t keyNumber = 0) {
  return BTRCALL(operation, block.data(), data, &length, key, keyLength, keyNumber);
}

// The name travels in the key buffer as a writable copy with a closing zero. Its size must fit in
// 8 bits, so a path may have at most 254 characters.
std::int16_t OpenFile(Block& block, const std::string& path) {
  std::vector<std::uint8_t> name(path.begin(), path.end());
  name.push_back(0);
  return Call(0, block, nullptr, 0, name.data(), static_cast<std::uint8_t>(name.size()));
}

// Creates the file and fills every key but the reserved ones, in one transaction.
void Build(const std::string& path) {
  std::vector<std::uint8_t> create(32, 0);
  // Two-byte values are stored low byte first: 984 is 0x03D8, giving 0xD8 here and 0x03 next. In
  // the same way the 4 in byte 3 stands for 0x0400, or 1024.
  create[0] = RecordLength & 0xFF;
  create[1] = RecordLength >> 8;
  create[3] = 4;  // page size 1024
  create[4] = 1;
  create[16] = 1;
  create[18] = 2;
  create[21] = 1;  // flags 0x0100
  create[26] = 1;  // integer
  std::vector<std::uint8_t> name(path.begin(), path.end());
  name.push_back(0);
  Block block{};
  if (Call(14, block, create.data(), 32, name.data(), static_cast<std::uint8_t>(name.size()), -1) !=
          0 ||
      OpenFile(block, path) != 0)
    std::abort();
  // This call and call 20 enclose the loop as one transaction, so the 63,536 inserts are not
  // committed one by one.
  Call(19, block, nullptr, 0, nullptr, 0);
  std::array<std::uint8_t, 2> key{};
  // The counter is an int because a 16-bit one could never pass 32767 and the loop would not end.
  for (int n = -32768; n <= 32767; ++n) {
    if (Reserved(n)) continue;
    std::vector<std::uint8_t> record = Record(static_cast<std::int16_t>(n));
    // The key buffer is not filled in beforehand: the number reaches the engine inside the record.
    if (Call(2, block, record.data(), RecordLength, key.data(), 2) != 0) std::abort();
  }
  Call(20, block, nullptr, 0, nullptr, 0);
  Call(1, block, nullptr, 0, nullptr, 0);
}

// Owns a fresh temporary directory with two files built alike, one for each side, so that one
// side's inserts do not touch the other's file.
struct Files {
  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "recman-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a mutable string, and the real path
    // is known only after it returns.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    engine = dir + "/ENGINE.ERR";
    raw = dir + "/RAW.ERR";
    Build(engine);
    Build(raw);
  }
  ~Files() { std::filesystem::remove_all(dir); }
  std::string dir;
  std::string engine;
  std::string raw;
};

// Built on the first call, which each benchmark makes before its timed loop, and shared from then
// on. A normal exit removes the directory; an abort skips the destructor and leaves it behind.
Files& TheFiles() {
  static Files files;
  return files;
}

struct RawFile {
  explicit RawFile(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_prepare_v3(db, "INSERT INTO records(data, k0) VALUES(?1, ?2)", -1,
                       SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
    sqlite3_prepare_v3(db, "SELECT id, data, k0 FROM records WHERE k0 = ?1 ORDER BY id LIMIT 1", -1,
                       SQLITE_PREPARE_PERSISTENT, &equal, nullptr);
    // The key must be strictly greater, so the row whose key was just read is not found again.
    sqlite3_prepare_v3(db, "SELECT id, data, k0 FROM records WHERE k0 > ?1 ORDER BY k0, id LIMIT 1",
                       -1, SQLITE_PREPARE_PERSISTENT, &next, nullptr);
    sqlite3_prepare_v3(db, "SELECT id, data, k0 FROM records ORDER BY k0, id LIMIT 1", -1,
                       SQLITE_PREPARE_PERSISTENT, &first, nullptr);
  }
  // Statements go first, because sqlite3_close refuses a connection that still has some.
  ~RawFile() {
    for (sqlite3_stmt* statement : {insert, equal, next, first})
      sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  // Runs a read and copies its record and key out, as the engine does.
  bool Read(sqlite3_stmt* statement, std::vector<std::uint8_t>& data,
            std::array<std::uint8_t, 2>& key) {
    // The copy takes the stored size, so data must be at least as long as the record; callers size
    // it to RecordLength. On false both outputs are unchanged.
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    if (found) {
      std::memcpy(data.data(), sqlite3_column_blob(statement, 1),
                  static_cast<std::size_t>(sqlite3_column_bytes(statement, 1)));
      std::memcpy(key.data(), sqlite3_column_blob(statement, 2), 2);
    }
    sqlite3_reset(statement);
    return found;
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* equal = nullptr;
  sqlite3_stmt* next = nullptr;
  sqlite3_stmt* first = nullptr;
};

// Keeps the low 16 bits of each draw, so any key can come up, the reserved ones included. About 3
// % of draws fall there (2000 of 65,536), so these lookups succeed throughout only after the
// insert benchmarks have run.
std::vector<std::int16_t> RandomKeys() {
  std::mt19937 random(42);
  std::vector<std::int16_t> keys(4096);
  for (auto& key : keys)
    key = static_cast<std::int16_t>(random());
  return keys;
}

void EngineInsert(benchmark::State& state) {
  Block block{};
  if (OpenFile(block, TheFiles().engine) != 0) std::abort();
  // Counts up through the reserved keys, 10000 to 11999 in 2000 rounds. No transaction is opened
  // around the loop, so each insert is timed with its own commit.
  int number = FirstFree;
  std::array<std::uint8_t, 2> key{};
  for (auto _ : state) {
    std::vector<std::uint8_t> record = Record(static_cast<std::int16_t>(number++));
    if (Call(2, block, record.data(), RecordLength, key.data(), 2) != 0)
      state.SkipWithError("insert failed");
  }
  Call(1, block, nullptr, 0, nullptr, 0);
}

void RawInsert(benchmark::State& state) {
  RawFile raw(TheFiles().raw);
  int number = FirstFree;
  for (auto _ : state) {
    const auto n = static_cast<std::int16_t>(number++);
    std::vector<std::uint8_t> record = Record(n);
    const auto key = Encoded(n);
    // No copy is needed: record and key live until the end of the round, after the step, and the
    // next round binds new ones.
    sqlite3_bind_blob(raw.insert, 1, record.data(), RecordLength, SQLITE_STATIC);
    sqlite3_bind_blob(raw.insert, 2, key.data(), 2, SQLITE_STATIC);
    if (sqlite3_step(raw.insert) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(raw.insert);
  }
}

void EngineEqual(benchmark::State& state) {
  Block block{};
  OpenFile(block, TheFiles().engine);
  const auto keys = RandomKeys();
  std::vector<std::uint8_t> data(RecordLength);
  std::size_t i = 0;
  for (auto _ : state) {
    // A copy, so that whatever the engine writes to the key buffer leaves the list of keys intact.
    std::int16_t key = keys[i++ % keys.size()];
    if (Call(5, block, data.data(), RecordLength, &key, 2) != 0)
      state.SkipWithError("equal failed");
  }
  Call(1, block, nullptr, 0, nullptr, 0);
}

void RawEqual(benchmark::State& state) {
  RawFile raw(TheFiles().raw);
  const auto keys = RandomKeys();
  std::vector<std::uint8_t> data(RecordLength);
  std::array<std::uint8_t, 2> out{};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto key = Encoded(keys[i++ % keys.size()]);
    sqlite3_bind_blob(raw.equal, 1, key.data(), 2, SQLITE_STATIC);
    if (!raw.Read(raw.equal, data, out)) state.SkipWithError("equal failed");
  }
}

void EngineNext(benchmark::State& state) {
  Block block{};
  OpenFile(block, TheFiles().engine);
  std::vector<std::uint8_t> data(RecordLength);
  std::array<std::uint8_t, 2> key{};
  Call(12, block, data.data(), RecordLength, key.data(), 2);
  for (auto _ : state) {
    // Any status but 0 is taken as the end of the file, and the walk starts again at the first
    // record within the same round.
    if (Call(6, block, data.data(), RecordLength, key.data(), 2) != 0)
      Call(12, block, data.data(), RecordLength, key.data(), 2);
  }
  Call(1, block, nullptr, 0, nullptr, 0);
}

void RawNext(benchmark::State& state) {
  RawFile raw(TheFiles().raw);
  std::vector<std::uint8_t> data(RecordLength);
  std::array<std::uint8_t, 2> key{};
  raw.Read(raw.first, data, key);
  for (auto _ : state) {
    // Read writes the found key into this same buffer, so SQLite must have its own copy of the old
    // one.
    sqlite3_bind_blob(raw.next, 1, key.data(), 2, SQLITE_TRANSIENT);
    if (!raw.Read(raw.next, data, key)) raw.Read(raw.first, data, key);
  }
}

// The fixed count equals the number of reserved keys: a further round would reach 12000, which
// Build has already filled. Benchmarks run in the order registered, so both inserts stay ahead of
// the lookups that need their keys.
BENCHMARK(EngineInsert)->Iterations(Inserts)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawInsert)->Iterations(Inserts)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineEqual)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawEqual)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineNext)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawNext)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
