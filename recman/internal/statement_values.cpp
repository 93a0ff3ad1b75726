/*
 * Moves record bytes between spans and SQLite statements without copying where it can, keeping
 * NULL and the empty BLOB apart on the way in and in comparisons.
 */
#include "internal/statement_values.h"

#include <algorithm>

namespace recman {

// SQLITE_STATIC makes SQLite keep the pointer, so the bytes must stay alive and unchanged until
// the parameter is bound anew or the statement is finalized.
void BindBlob(sqlite3_stmt* statement, int parameter, std::span<const std::uint8_t> bytes) {
  // A null pointer would bind NULL, not an empty BLOB.
  if (bytes.empty())
    sqlite3_bind_zeroblob(statement, parameter, 0);
  else
    sqlite3_bind_blob(statement, parameter, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_STATIC);
}

std::span<const std::uint8_t> ColumnSpan(sqlite3_stmt* statement, int column) {
  // The blob is fetched before its size, since fetching may convert the value. An empty BLOB gives
  // a null pointer too, just as NULL does.
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  if (bytes == nullptr) return {};
  return {bytes, size};
}

void ColumnBytes(sqlite3_stmt* statement, int column, std::vector<std::uint8_t>& out) {
  const std::span<const std::uint8_t> bytes = ColumnSpan(statement, column);
  out.assign(bytes.begin(), bytes.end());
}

bool SameColumnValue(sqlite3_stmt* statement, int column, bool isNull,
                     const std::vector<std::uint8_t>& value) {
  // The type is asked first because NULL and an empty BLOB both come back from ColumnSpan as an
  // empty span.
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return isNull;
  if (isNull) return false;
  const std::span<const std::uint8_t> stored = ColumnSpan(statement, column);
  return std::equal(stored.begin(), stored.end(), value.begin(), value.end());
}

}  // namespace recman
