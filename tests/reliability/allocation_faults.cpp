/*
 * Puts counting hooks in front of SQLite's malloc and realloc and leaves its other allocator
 * methods alone. FailAllocation arms the shared counter, each hook asks ShouldFail before passing
 * the call on, and AllocationFailed tells afterwards whether a failure was dealt out.
 */
#include "tests/reliability/allocation_faults.h"

#include <sqlite3.h>

#include <atomic>

namespace faultvfs {
namespace {

sqlite3_mem_methods real{};
std::atomic<std::uint64_t> count{0};
std::atomic<std::uint64_t> failAt{0};
std::atomic<bool> failFromThen{false};
std::atomic<bool> failed{false};

bool ShouldFail() {
  const std::uint64_t at = failAt.load();
  if (at == 0) return false;
  const std::uint64_t n = ++count;
  if (n == at || (failFromThen.load() && n > at)) {
    failed = true;
    return true;
  }
  return false;
}

void* Malloc(int size) {
  return ShouldFail() ? nullptr : real.xMalloc(size);
}
void* Realloc(void* old, int size) {
  return ShouldFail() ? nullptr : real.xRealloc(old, size);
}

}  // namespace

bool InstallAllocationFaults() {
  static const bool installed = [] {
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &real) != SQLITE_OK) return false;
    sqlite3_mem_methods wrapped = real;
    wrapped.xMalloc = Malloc;
    wrapped.xRealloc = Realloc;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &wrapped) == SQLITE_OK;
  }();
  return installed;
}

void FailAllocation(std::uint64_t at, bool fromThen) {
  // Set to 0 first and to its new value last, so that new calls are not counted while the other
  // fields are being reset.
  failAt = 0;
  count = 0;
  failed = false;
  failFromThen = fromThen;
  failAt = at;
}

bool AllocationFailed() {
  return failed.load();
}

}  // namespace faultvfs
