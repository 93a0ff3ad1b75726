// Record bytes into statement parameters and out of result columns.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <vector>

namespace recman {

// Binds an empty BLOB for empty bytes, never NULL.
void BindBlob(sqlite3_stmt* statement, int parameter, std::span<const std::uint8_t> bytes);

// The column's bytes, valid until the statement steps or resets.
std::span<const std::uint8_t> ColumnSpan(sqlite3_stmt* statement, int column);
void ColumnBytes(sqlite3_stmt* statement, int column, std::vector<std::uint8_t>& out);

// Whether the column holds what a key encodes to: NULL for a null key, else
// exactly value's bytes.
bool SameColumnValue(sqlite3_stmt* statement, int column, bool isNull,
                     const std::vector<std::uint8_t>& value);

}  // namespace recman
