// The writer: random operations on the file until killed or done, each
// announced before it is made and acknowledged once it answered 0, so that
// whatever kills it, the file must hold every acknowledged operation.
#include <random>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_modes.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/line_child.h"

namespace reliability {
namespace {

using testsupport::SayToParent;

constexpr int KeySpace = 150;

// One to four effects on distinct keys, each one that contents allows.
Operation RandomOperation(std::mt19937& random, const Contents& contents, std::uint32_t& version) {
  Operation operation;
  Contents after = contents;
  const int effects = random() % 100 < 80 ? 1 : 2 + static_cast<int>(random() % 3);
  for (int e = 0; e < effects; ++e) {
    const auto key = static_cast<std::int16_t>(1 + random() % KeySpace);
    bool taken = false;
    for (const Effect& done : operation)
      taken = taken || done.key == key;
    if (taken) continue;
    Effect effect{'I', key, ++version};
    if (after.count(key) != 0) effect.kind = random() % 3 == 0 ? 'D' : 'U';
    operation.push_back(effect);
    Apply({effect}, after);
  }
  return operation;
}

}  // namespace

int RunWriter(const std::string& path, std::uint32_t seed, long operations, std::uint32_t base) {
  faultvfs::InstallFromEnvironment();
  const FileReading reading = ReadContents(path);
  if (reading.status != BTR_SUCCESS || reading.damaged != 0) {
    SayToParent("fail open " + std::to_string(reading.status));
    return 3;
  }
  Contents contents = reading.contents;
  EngineFile file;
  if (const std::int16_t status = file.Open(path); status != BTR_SUCCESS) {
    SayToParent("fail open " + std::to_string(status));
    return 3;
  }
  SayToParent("ready");
  std::mt19937 random(seed);
  std::uint32_t version = base;
  for (long n = 0; operations == 0 || n < operations; ++n) {
    const Operation operation = RandomOperation(random, contents, version);
    SayToParent("op " + std::to_string(n) + " " + Describe(operation));
    if (const std::int16_t status = DoOperation(file, operation); status != BTR_SUCCESS) {
      SayToParent("fail " + std::to_string(n) + " " + std::to_string(status));
      return 3;
    }
    SayToParent("ack " + std::to_string(n));
    Apply(operation, contents);
  }
  if (const std::int16_t status = file.Close(); status != BTR_SUCCESS) {
    SayToParent("fail close " + std::to_string(status));
    return 3;
  }
  SayToParent("done " + std::to_string(faultvfs::CountedCalls()));
  return 0;
}

}  // namespace reliability
