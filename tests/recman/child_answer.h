// The line the engine's test child (child_main.cpp) answers a command with:
// the status, and after a read the key it returned. The tests compare with
// the same words, so that they name the statuses they expect.
#pragma once

#include <cstdint>
#include <string>

namespace recmantest {

inline std::string ChildAnswer(std::int16_t status) {
  return std::to_string(status);
}

inline std::string ChildAnswer(std::int16_t status, std::int16_t key) {
  return ChildAnswer(status) + " " + std::to_string(key);
}

}  // namespace recmantest
