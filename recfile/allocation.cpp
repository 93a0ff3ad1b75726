#include "recfile/allocation.h"

#include <new>

namespace {

// Allocations still to go before the one a test asked to fail; 0 = none.
unsigned allocationsBeforeFailure = 0;

}  // namespace

void InitializeRecordFileLayer() {
  // With no handler a nothrow allocation gives up at once and yields null,
  // instead of a handler ending the program or looping.
  std::set_new_handler(nullptr);
}

std::unique_ptr<std::uint8_t[]> AllocateBlock(std::size_t size) {
  if (AllocationShouldFail()) return nullptr;
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

void FailAllocationAfter(unsigned n) {
  allocationsBeforeFailure = n;
}

bool AllocationShouldFail() {
  if (allocationsBeforeFailure == 0) return false;
  return --allocationsBeforeFailure == 0;
}
