/*
 * Moves whole files in and out of memory in binary mode, with one string-based read and write that
 * the byte-vector and span forms reuse.
 */
#include "tests/support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that did not open makes both iterators equal from the start, hence the empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadAllBytes(const std::string& path) {
  const std::string bytes = ReadAll(path);
  return {bytes.begin(), bytes.end()};
}

void WriteAll(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteAll(const std::string& path, std::span<const std::uint8_t> bytes) {
  WriteAll(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace testsupport
