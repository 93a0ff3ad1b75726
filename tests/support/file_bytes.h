// A file's bytes in one piece, beside TempDir for the tests that make,
// damage or compare files in their folder. Nothing goes through the engine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Every byte of the file; empty when it cannot be read.
std::string ReadAll(const std::string& path);
std::vector<std::uint8_t> ReadAllBytes(const std::string& path);

// The file holds exactly bytes afterwards, made when it was not there.
void WriteAll(const std::string& path, std::string_view bytes);
void WriteAll(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace testsupport
