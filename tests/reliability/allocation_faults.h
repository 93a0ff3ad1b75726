// Failed allocations inside SQLite, for the fault sweeps: wraps SQLite's
// allocator, so it must be installed before SQLite starts up.
#pragma once

#include <cstdint>

namespace faultvfs {

// Wraps SQLite's allocator. False when SQLite has already started (too late).
bool InstallAllocationFaults();

// The at-th allocation or reallocation from now on (1 = the next) fails,
// once or with every later one; 0 stops failing.
void FailAllocation(std::uint64_t at, bool fromThen);
bool AllocationFailed();

}  // namespace faultvfs
