// Operation 14: a new file is built complete under a temporary name in the
// target's directory and moved into place in one step, so that no one ever
// sees half a file and a failure leaves nothing behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "internal/open_files.h"

namespace recman {

// mayReplace false: 59 when the name is taken, also when it is taken while
// the file is being built. mayReplace true: a file of ours is emptied and
// given the new definition in place, under SQLite's exclusive lock (85 while
// anyone has it open); any other file is replaced by the new one.
// Also 11, 18, 22, 24 to 29, 45, 46, 48, 49; 25 when a journal of another
// database lies beside the name (SQLite would apply it to the new file).
std::int16_t CreateFile(OpenFiles& files, const std::string& path,
                        std::span<const std::uint8_t> createBuffer, bool mayReplace);

}  // namespace recman
