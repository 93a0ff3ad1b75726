// From SQLite's result codes to the engine's statuses.
#pragma once

#include <sqlite3.h>

#include <cstdint>

namespace recman {

// For a file that is open: a damaged page is an I/O error (2).
std::int16_t StatusFromSqlite(int resultCode);

// For a file being identified: SQLite's own complaints about what the file
// holds mean it is not one of ours (30). errnoValue explains a failed open.
std::int16_t OpenStatusFromSqlite(int resultCode, int errnoValue);

}  // namespace recman
