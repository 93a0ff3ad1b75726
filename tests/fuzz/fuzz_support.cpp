/*
 * Gives the fuzz targets a folder of their own and the byte buffers that BTRCALL takes. The folder
 * is made on the first call of ScratchDir and removed with its contents when the process ends
 * normally. The other functions share no state and return fresh values.
 */
#include "tests/fuzz/fuzz_support.h"

#include "recman/btrcall.h"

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
    // The process id keeps fuzzers that run side by side out of each other's files.
    path_ = (base / ("vellumcraft-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(path_, error);
  }
  ~Scratch() {
    // The overload with an error code does not throw, as a destructor must not.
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
  // The closing zero counts in the size that callers pass on as key length.
  key.push_back(0);
  return key;
}

std::vector<std::uint8_t> ErrorFileCreateBuffer() {
  // 984-byte records on 1024-byte pages; one key, the 2-byte integer at 1.
  std::vector<std::uint8_t> buffer(2 * BTR_SPEC_SIZE, 0);
  BtrPutU16(&buffer[BTR_FILE_RECORD_LENGTH], 984);
  BtrPutU16(&buffer[BTR_FILE_PAGE_SIZE], 1024);
  BtrPutU16(&buffer[BTR_FILE_KEY_COUNT], 1);
  std::uint8_t* segment = &buffer[BTR_SPEC_SIZE];
  BtrPutU16(&segment[BTR_SEGMENT_POSITION], 1);
  BtrPutU16(&segment[BTR_SEGMENT_LENGTH], 2);
  BtrPutU16(&segment[BTR_SEGMENT_FLAGS], BTR_KEY_EXTENDED_TYPE);
  segment[BTR_SEGMENT_TYPE] = BTR_TYPE_INTEGER;
  return buffer;
}

std::string StoredText(const std::string& text) {
  std::string stored;
  for (const char c : text) {
    // "a\r\nb" becomes "a b".
    if (c != '\r') stored += c == '\n' ? ' ' : c;
  }
  return stored;
}

}  // namespace fuzzsupport
