// The state of a file's WAL, which decides what a durable commit costs: a
// commit into a WAL that grows also commits the new size to the file
// system's journal; one into a WAL that has wrapped overwrites its frames.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bench {

// No descriptor of this process is open on path, and no WAL beside it holds
// anything: no connection of this process holds the file, and none of
// another left it unfinished. (A reader that may not write the file, such
// as the sqlite3 shell with -readonly, leaves an empty WAL behind.)
bool ClosedFile(const std::string& path);

// The checkpoint sequence in the header of path's WAL, which goes up each
// time the WAL starts again from its beginning; none while it has no header.
std::optional<std::uint32_t> WalGeneration(const std::string& path);

// Brings an open file to the state of a long session: runs commit (one
// committed transaction of many pages) until the WAL has been checkpointed
// and has started again from its beginning, so that the commits after it
// overwrite frames of a WAL of full size. False when a commit fails or the
// WAL never starts again.
bool IntoLongSession(const std::string& path, const std::function<bool(int round)>& commit);

}  // namespace bench
