// The English texts of record-manager status codes and operation codes.
// Both are pure lookups of the whole value; unknown codes get a default.
#pragma once

#include <cstdint>
#include <string_view>

// "Unknown error" for any status without a text of its own.
std::string_view StatusTextOf(std::int16_t status);

// "Unknown operation" for any operation without a text of its own.
std::string_view OperationTextOf(std::uint16_t operation);
