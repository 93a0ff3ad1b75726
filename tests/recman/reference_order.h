// Key order the plain way, segment by segment from the values themselves,
// to hold the encoded order against.
#pragma once

#include <optional>
#include <span>

#include "internal/file_definition.h"

namespace recmantest {

// Negative, zero or positive, as a sorts before, with or after b. a and b are
// key values: the segments' bytes laid end to end.
int CompareKeyValues(const recman::KeyDefinition& key,
                     const std::optional<recman::CollatingTable>& table,
                     std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace recmantest
