// A worker whose operator new fails a chosen allocation made inside BTRCALL
// (the link wraps it), so that the engine's own C++ allocations fail one by
// one while the test's never do. In a process of its own: the replacement
// holds for the whole program.
//
//   sweep BASE OPERATION   fails allocation 1, 2, ... of OPERATION on a fresh
//       copy of BASE, once and from then on, until it meets no failure;
//       "problem ..." for each fault found, then
//       "swept OPERATION POINTS FAILURES ABSORBED LEAKS"
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/support/engine_file.h"
#include "tests/support/line_child.h"
#include "tests/support/temp_dir.h"

// The replaced operator new asks ShouldFail about each request, and the answer rests on two things
// held in globals: the flag that the BTRCALL wrapper raises for the length of a call, and the
// allocation number that Arm sets. main hands over to Sweep, which works out the contents expected
// before and after the operation and calls Attempt with rising allocation numbers. Attempt has to
// Arm after its file is set up and Disarm before it judges the outcome, since its checks go
// through the engine too.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

// Single-threaded worker: plain globals are enough.
bool insideEngine = false;
std::uint64_t allocations = 0;
std::uint64_t failAt = 0;  // 0: none fails
bool failFromThen = false;
bool failed = false;

// Requests are counted only while a BTRCALL runs with a fault armed, so the worker's own strings
// do not shift the numbers. With failAt 3 the third request fails and the fourth succeeds, or
// fails as well under failFromThen.
bool ShouldFail() {
  if (!insideEngine || failAt == 0) return false;
  ++allocations;
  if (allocations == failAt || (failFromThen && allocations > failAt)) {
    failed = true;
    return true;
  }
  return false;
}

void Arm(std::uint64_t at, bool fromThen) {
  allocations = 0;
  failed = false;
  failFromThen = fromThen;
  failAt = at;
}

// The failed flag keeps its value until the next Arm. False means that the operation ended before
// it reached the chosen allocation, which is what ends a sweep.
bool Disarm() {
  failAt = 0;
  return failed;
}

}  // namespace

void* operator new(std::size_t size) {
  if (ShouldFail()) throw std::bad_alloc();
  // malloc may answer null for zero bytes, which would pass for exhausted memory here, so at least
  // one byte is requested.
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  // Forwarding without a check of its own keeps an array request to a single count.
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Callers of this form expect null instead of an exception; the request still takes its number
  // from the same count.
  if (ShouldFail()) return nullptr;
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept {
  // The blocks come from malloc in the forms of new above, so the forms of delete pair them with
  // free and ignore any size given.
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

extern "C" int16_t __real_BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer,
                                  uint16_t* dataLength, void* keyBuffer, uint8_t keyLength,
                                  int8_t keyNumber);

extern "C" int16_t __wrap_BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer,
                                  uint16_t* dataLength, void* keyBuffer, uint8_t keyLength,
                                  int8_t keyNumber) {
  // Only the flag changes here, not the count: an operation that makes several BTRCALLs is swept
  // as one run of allocation numbers.
  insideEngine = true;
  const int16_t status = __real_BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer,
                                        keyLength, keyNumber);
  insideEngine = false;
  return status;
}

namespace {

namespace fs = std::filesystem;
using reliability::Contents;
using reliability::DoOperation;
using reliability::ReadBack;
using reliability::SweptOperation;
using testsupport::SayToParent;

// Absorbed counts runs where an allocation failed and the operation still answered 0. A run that
// met no failure adds to points alone.
struct Tally {
  long points = 0, failures = 0, absorbed = 0;
};

// One attempt with the at-th allocation failing; false once the operation
// met no failure.
bool Attempt(const SweptOperation& operation, const std::string& base, const Contents& before,
             const Contents& after, std::uint64_t at, bool fromThen, Tally& tally) {
  const std::string where =
      std::string(operation.name) + (fromThen ? " from " : " at ") + std::to_string(at) + ": ";
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  fs::copy_file(base, path);
  testsupport::EngineFile file;
  // This open comes before Arm, so its allocations take no numbers and cannot fail.
  if (operation.onOpenFile && file.Open(path) != BTR_SUCCESS) {
    SayToParent("problem " + where + "the file did not open");
    return false;
  }
  Arm(at, fromThen);
  const std::int16_t status = operation.run(file, dir.Path().string());
  const bool faulted = Disarm();
  ++tally.points;
  if (!faulted) {
    if (status != BTR_SUCCESS)
      SayToParent("problem " + where + "answered " + std::to_string(status) + " unfaulted");
  } else if (status == BTR_SUCCESS) {
    ++tally.absorbed;
  } else {
    ++tally.failures;
    if (status != BTR_OUT_OF_MEMORY)
      SayToParent("problem " + where + "answered " + std::to_string(status));
  }
  const std::string name = operation.name;
  // A handle that was open before the operation must still read, whatever the operation answered.
  // Close is left out, as it may rightly have given the handle up.
  if (operation.onOpenFile && name != "close" && ReadBack(file) != 0)
    SayToParent("problem " + where + "the handle did not recover");
  // After a failed open there must be nothing to close, so a close that succeeds is the problem.
  if (name == "open" && status != BTR_SUCCESS && file.Close() == BTR_SUCCESS)
    SayToParent("problem " + where + "a failed open left the block open");
  if (name == "close" && status != BTR_SUCCESS && file.Close() != BTR_SUCCESS)
    SayToParent("problem " + where + "a failed close could not be repeated");
  file.Close();
  if (name == "create" && fs::exists(dir.File("NEW.ERR")) != (status == BTR_SUCCESS))
    SayToParent("problem " + where + "the new file is there exactly when create failed");
  const reliability::FileReading reading = reliability::ReadContents(path);
  std::array<char, 2048> report{};
  const std::int16_t verified = RecmanVerify(path.c_str(), report.data(), report.size());
  // The order of these tests matters: damage is reported first, then a status of 0 accepts only
  // the new contents. After an error the old or the new contents both pass, but nothing in
  // between.
  if (reading.status != BTR_SUCCESS || reading.damaged != 0 || verified != 0) {
    SayToParent("problem " + where + "damaged: read " + std::to_string(reading.status) +
                ", check " + std::to_string(verified));
  } else if (status == BTR_SUCCESS && reading.contents != after) {
    SayToParent("problem " + where + "answered 0 but holds " +
                reliability::Describe(reading.contents));
  } else if (reading.contents != after && reading.contents != before) {
    SayToParent("problem " + where + "half done: " + reliability::Describe(reading.contents));
  }
  return faulted;
}

int Sweep(const std::string& base, const std::string& operationName) {
  const SweptOperation* operation = nullptr;
  for (const SweptOperation& candidate : reliability::SweptOperations()) {
    if (operationName == candidate.name) operation = &candidate;
  }
  if (operation == nullptr) {
    SayToParent("problem unknown operation " + operationName);
    return 2;
  }
  const reliability::FileReading reading = reliability::ReadContents(base);
  if (reading.status != BTR_SUCCESS) {
    SayToParent("problem the base file did not read: " + std::to_string(reading.status));
    return 2;
  }
  const Contents before = reading.contents;
  // When the operation's effects do not parse, after stays equal to before, and the sweep demands
  // unchanged contents.
  Contents after = before;
  if (const auto effects = reliability::ParseOperation(operation->effects))
    reliability::Apply(*effects, after);
  Tally tally;
  for (const bool fromThen : {false, true}) {
    std::uint64_t at = 1;
    // The bounded steps widen with the number: 1 to 6 one by one, then 8, 10, 12, 15. The limit of
    // 100000 ends a sweep whose operation meets a failure every time.
    while (Attempt(*operation, base, before, after, at, fromThen, tally) && at < 100000)
      at += reliability::FullScale() ? 1 : 1 + at / 6;
  }
  // The weak symbol is null when LeakSanitizer is not linked in, which gives -1, so that "not
  // checked" stays distinct from 0, "no leaks".
  const int leaks = __lsan_do_recoverable_leak_check != nullptr
                        ? (__lsan_do_recoverable_leak_check() != 0 ? 1 : 0)
                        : -1;
  SayToParent("swept " + operationName + " " + std::to_string(tally.points) + " " +
              std::to_string(tally.failures) + " " + std::to_string(tally.absorbed) + " " +
              std::to_string(leaks));
  // Problems travel as lines, so this status only says that the sweep ran to its end.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "sweep") return Sweep(args[1], args[2]);
  std::fprintf(stderr, "usage: sweep BASE OPERATION\n");
  return 2;
}
