// An engine's file as SQLite itself sees it, through a connection of the
// test's own beside the engine's.
#pragma once

#include <string>

namespace testsupport {

// PRAGMA integrity_check: "ok" for a sound file.
std::string IntegrityCheck(const std::string& path);
// Runs one query; the first column of the first row as text, or the error.
std::string QueryText(const std::string& path, const std::string& sql);

}  // namespace testsupport
