// Seams for tests, process-wide. Production code never sets them; each has a
// default that means "the real thing".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace recman::testhooks {

// SQLite VFS by name for every database the engine opens; empty = SQLite's
// default VFS.
void SetVfsName(std::string name);
std::string VfsName();

// Pretends every file lives on a file system of this statfs type.
void SimulateFileSystemType(std::optional<std::int64_t> type);
std::optional<std::int64_t> SimulatedFileSystemType();

// Runs after a new file is complete under its temporary name and before it is
// moved into place, so that tests can take the name in between.
void SetBeforePublish(std::function<void()> hook);
void RunBeforePublish();

// Moves new files into place with link and unlink, as on file systems that
// cannot rename without replacing.
void ForceLinkPublish(bool force);
bool LinkPublishForced();

}  // namespace recman::testhooks
