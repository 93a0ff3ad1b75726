/*
 * Makes the record files and import texts that benchmarks run on, inside a fresh folder that is
 * the process's working directory while the object lives. Each file is built on first request and
 * its path kept, so later requests return the same file with whatever was done to it since. Engine
 * files are created empty, then filled in one transaction; the CSV and JSON are written directly
 * from the same names and texts. A failure while building ends the process with exit code 2, so no
 * caller receives the path of a half-built file.
 */
#include "bench_files.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "error_records.h"
#include "recman/btrcall.h"
#include "tests/support/engine_file.h"

namespace bench {
namespace {

using testsupport::EngineFile;

[[noreturn]] void Fail(const std::string& what, int status) {
  std::fprintf(stderr, "bench: %s failed with status %d\n", what.c_str(), status);
  std::exit(2);
}

void Create(const std::string& path) {
  if (const std::int16_t status = testsupport::CreateErrorFile(path); status != BTR_SUCCESS)
    Fail("creating " + path, status);
}

}  // namespace

BenchFiles::BenchFiles(const std::filesystem::path& base) {
  std::filesystem::create_directories(base);
  // Made absolute before the working directory changes, so that folder_ still names the folder
  // from inside it. mkdtemp replaces the six X in place.
  std::string pattern = (std::filesystem::absolute(base) / "files-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("making a folder in " + base.string(), errno);
  folder_ = pattern;
  previousFolder_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
}

BenchFiles::~BenchFiles() {
  std::error_code ignored;
  // Left first, so that the process does not stand in the folder being removed; the error codes
  // keep the destructor from throwing.
  std::filesystem::current_path(previousFolder_, ignored);
  std::filesystem::remove_all(folder_, ignored);
}

std::string BenchFiles::ShortName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::vector<std::int16_t> BenchFiles::NumbersOf(std::size_t records) {
  std::vector<std::int16_t> numbers;
  // records must be 1 to 65536. For 1024 the step is 64, giving -32768, -32704 and so on up to
  // 32704; for 65536 it is 1.
  const std::size_t step = 65536 / records;
  for (std::size_t i = 0; i < records; ++i)
    numbers.push_back(static_cast<std::int16_t>(-32768 + static_cast<int>(i * step)));
  return numbers;
}

void BenchFiles::Build(const std::string& path, const std::vector<std::int16_t>& numbers) {
  Create(path);
  EngineFile file;
  if (const std::int16_t status = file.Open(path); status != BTR_SUCCESS)
    Fail("opening " + path, status);
  // One transaction: one sync for the whole file.
  EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION);
  std::array<std::uint8_t, 2> key{};
  for (const std::int16_t number : numbers) {
    RecordBytes record = RecordOf(number);
    auto length = static_cast<std::uint16_t>(record.size());
    if (const std::int16_t status = file.Call(BTR_OP_INSERT, record, length, key);
        status != BTR_SUCCESS)
      Fail("filling " + path, status);
  }
  if (const std::int16_t status = EngineFile::TransactionCall(BTR_OP_END_TRANSACTION);
      status != BTR_SUCCESS)
    Fail("committing " + path, status);
}

const std::string& BenchFiles::Reads(std::size_t records) {
  // fresh is true only on the first call for this count. Adding to a map leaves references to its
  // other entries valid, so earlier callers keep theirs.
  auto [entry, fresh] = reads_.try_emplace(records);
  if (fresh) {
    entry->second = PathOf("READS" + std::to_string(records) + ".ERR");
    Build(entry->second, NumbersOf(records));
  }
  return entry->second;
}

const std::string& BenchFiles::Writes() {
  if (writes_.empty()) {
    std::vector<std::int16_t> numbers;
    for (int n = -32768; n <= 32767; ++n) {
      // Leaves out 0 to 4999, so 60536 of the 65536 numbers are stored.
      if (n < 0 || n >= FreeNumbers) numbers.push_back(static_cast<std::int16_t>(n));
    }
    writes_ = PathOf("WRITES.ERR");
    Build(writes_, numbers);
  }
  return writes_;
}

bool BenchFiles::FreeAgain(int count) {
  EngineFile file;
  if (file.Open(Writes()) != BTR_SUCCESS ||
      EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION) != BTR_SUCCESS)
    return false;
  bool deleted = true;
  for (int n = 0; n < count; ++n) {
    // A whole read: a key-only read leaves no current record to delete.
    auto number = static_cast<std::int16_t>(n);
    // deleted stands last, so that one failure does not stop the later numbers from being tried,
    // yet still makes the result false.
    deleted = file.Get(BTR_OP_GET_EQUAL, number) == BTR_SUCCESS && file.Delete() == BTR_SUCCESS &&
              deleted;
  }
  // Runs even after a failed delete, so the deletions that worked are committed.
  return EngineFile::TransactionCall(BTR_OP_END_TRANSACTION) == BTR_SUCCESS && deleted;
}

const std::string& BenchFiles::EmptyFile() {
  if (empty_.empty()) {
    empty_ = PathOf("EMPTY.ERR");
    Create(empty_);
  }
  return empty_;
}

const std::string& BenchFiles::ImportCsv() {
  if (csv_.empty()) {
    csv_ = PathOf("import.csv");
    std::ofstream out(csv_, std::ios::binary);
    out << "number,name,text\r\n";
    for (int n = -32768; n <= 32767; ++n) {
      const auto number = static_cast<std::int16_t>(n);
      out << number << ",\"" << NameOf(number) << "\",\"" << TextOf(number) << "\"\r\n";
    }
    if (!out.flush()) Fail("writing " + csv_, errno);
  }
  return csv_;
}

const std::string& BenchFiles::ImportJson() {
  if (json_.empty()) {
    json_ = PathOf("import.json");
    std::ofstream out(json_, std::ios::binary);
    out << "[";
    for (int n = -32768; n <= 32767; ++n) {
      const auto number = static_cast<std::int16_t>(n);
      out << (n == -32768 ? "\n  " : ",\n  ") << "{\"number\":" << number << ",\"name\":\""
          << NameOf(number) << "\",\"text\":\"" << TextOf(number) << "\"}";
    }
    out << "\n]\n";
    if (!out.flush()) Fail("writing " + json_, errno);
  }
  return json_;
}

}  // namespace bench
