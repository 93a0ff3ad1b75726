/*
 * Makes the benchmarks' files on demand in a temporary folder, which is also the process's working
 * directory while the object lives. The accessors build a file on first use, remember its path and
 * hand out the same file afterwards, with whatever changes a benchmark has made to it. Record
 * files are filled through the engine, the CSV and JSON through a stream. A failed create, insert
 * or commit ends the whole process.
 */
#include "bench_files.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine_calls.h"
#include "error_records.h"

namespace bench {
namespace {

// status is an engine status or an errno, depending on the caller.
[[noreturn]] void Fail(const std::string& what, int status) {
  std::fprintf(stderr, "bench: %s failed with status %d\n", what.c_str(), status);
  std::exit(2);
}

void Create(const std::string& path) {
  auto create = ErrorFileCreateBuffer();
  std::vector<std::uint8_t> name(path.begin(), path.end());
  // The name goes to the engine with its closing zero, and the length is passed as one byte, so
  // path and zero together must fit in 255.
  name.push_back(0);
  if (const std::int16_t status =
          CallWithoutFile(BTR_OP_CREATE, create.data(), static_cast<std::uint16_t>(create.size()),
                          name.data(), static_cast<std::uint8_t>(name.size()), -1);
      status != 0)
    Fail("creating " + path, status);
}

}  // namespace

BenchFiles::BenchFiles(const std::filesystem::path& base) {
  std::filesystem::create_directories(base);
  // Absolute, so that folder_ still names the same place after the change of directory below.
  // mkdtemp writes the final name over the X's in pattern.
  std::string pattern = (std::filesystem::absolute(base) / "files-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("making a folder in " + base.string(), errno);
  folder_ = pattern;
  previousFolder_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
}

BenchFiles::~BenchFiles() {
  std::error_code ignored;
  // The working directory is moved out before the folder is removed. The error_code forms keep the
  // destructor from throwing.
  std::filesystem::current_path(previousFolder_, ignored);
  std::filesystem::remove_all(folder_, ignored);
}

std::string BenchFiles::ShortName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::vector<std::int16_t> BenchFiles::NumbersOf(std::size_t records) {
  std::vector<std::int16_t> numbers;
  // records must be from 1 to 65536: zero would divide by zero, and more would give step 0 and
  // repeat one number. For 1024 the step is 64, and the numbers run from -32768 to 32704.
  const std::size_t step = 65536 / records;
  for (std::size_t i = 0; i < records; ++i)
    numbers.push_back(static_cast<std::int16_t>(-32768 + static_cast<int>(i * step)));
  return numbers;
}

void BenchFiles::Build(const std::string& path, const std::vector<std::int16_t>& numbers) {
  Create(path);
  EngineHandle file(path);
  if (file.OpenStatus() != 0) Fail("opening " + path, file.OpenStatus());
  // One transaction: one sync for the whole file.
  CallWithoutFile(BTR_OP_BEGIN_TRANSACTION, nullptr, 0, nullptr, 0, 0);
  std::array<std::uint8_t, 2> key{};
  for (const std::int16_t number : numbers) {
    RecordBytes record = RecordOf(number);
    auto length = static_cast<std::uint16_t>(record.size());
    if (const std::int16_t status = file.Call(BTR_OP_INSERT, record.data(), length, key.data(), 2);
        status != 0)
      Fail("filling " + path, status);
  }
  if (const std::int16_t status =
          CallWithoutFile(BTR_OP_END_TRANSACTION, nullptr, 0, nullptr, 0, 0);
      status != 0)
    Fail("committing " + path, status);
}

const std::string& BenchFiles::Reads(std::size_t records) {
  // One lookup both finds the entry and tells whether it is new. References into a map stay valid
  // as others are added, so returned paths do too.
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
    // The counter is an int because a 16-bit one could never pass 32767 to end the loop.
    for (int n = -32768; n <= 32767; ++n) {
      if (n < 0 || n >= FreeNumbers) numbers.push_back(static_cast<std::int16_t>(n));
    }
    writes_ = PathOf("WRITES.ERR");
    Build(writes_, numbers);
  }
  return writes_;
}

bool BenchFiles::FreeAgain(int count) {
  EngineHandle file(Writes());
  if (CallWithoutFile(BTR_OP_BEGIN_TRANSACTION, nullptr, 0, nullptr, 0, 0) != 0) return false;
  // The delete stands left of the &&, so it runs for each number even after one has failed, and
  // the transaction is ended either way.
  bool deleted = true;
  for (int n = 0; n < count; ++n)
    deleted = file.DeleteNumber(static_cast<std::int16_t>(n)) == 0 && deleted;
  return CallWithoutFile(BTR_OP_END_TRANSACTION, nullptr, 0, nullptr, 0, 0) == 0 && deleted;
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
      // Names and texts are written as they are, so they must not contain a double quote.
      out << number << ",\"" << NameOf(number) << "\",\"" << TextOf(number) << "\"\r\n";
    }
    // Flushed before the test, so that an error in writing the last buffered bytes is seen too.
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
      // The comma goes before each object but the first, which leaves none after the last. Nothing
      // is escaped here either: a quote or backslash in a name or text would break the JSON.
      out << (n == -32768 ? "\n  " : ",\n  ") << "{\"number\":" << number << ",\"name\":\""
          << NameOf(number) << "\",\"text\":\"" << TextOf(number) << "\"}";
    }
    out << "\n]\n";
    if (!out.flush()) Fail("writing " + json_, errno);
  }
  return json_;
}

}  // namespace bench
