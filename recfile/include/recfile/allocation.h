// Allocation for the record file layer: a block that cannot be had is a null
// result, never an exception and never the end of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The layer's start-up step, run once before the application object is
// built: from here on an allocation that cannot be satisfied yields null.
void InitializeRecordFileLayer();

// size bytes, contents not set; null when the memory cannot be had.
std::unique_ptr<std::uint8_t[]> AllocateBlock(std::size_t size);

// For tests: the n-th allocation of the layer from now on (1 = the next)
// fails once. 0 cancels a pending failure.
void FailAllocationAfter(unsigned n);

// Counts an allocation and answers whether it is the one a test asked to fail.
bool AllocationShouldFail();
