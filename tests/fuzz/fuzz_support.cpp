#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fuzzsupport {
namespace {

class Scratch {
 public:
  Scratch() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    path_ = (base / ("vellumcraft-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(path_, error);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& ScratchDir() {
  static Scratch scratch;
  return scratch.Path();
}

std::vector<std::uint8_t> NameKey(const std::string& path) {
  std::vector<std::uint8_t> key(path.begin(), path.end());
  key.push_back(0);
  return key;
}

std::vector<std::uint8_t> ErrorFileCreateBuffer() {
  // Record length 984, page size 1024, one key; the key: position 1,
  // length 2, flags 0x0100, extended type 1 (integer).
  std::vector<std::uint8_t> buffer(32, 0);
  buffer[0] = 984 & 0xFF;
  buffer[1] = 984 >> 8;
  buffer[3] = 1024 >> 8;
  buffer[4] = 1;
  buffer[16] = 1;
  buffer[18] = 2;
  buffer[21] = 0x01;
  buffer[26] = 1;
  return buffer;
}

}  // namespace fuzzsupport
