// Argument and environment lists as posix_spawn takes them.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// This process's environment, then the extra NAME=value entries.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra);

// Pointers to each string's characters, then a null; valid while strings
// live unchanged.
std::vector<char*> NullTerminated(std::vector<std::string>& strings);

}  // namespace testsupport
