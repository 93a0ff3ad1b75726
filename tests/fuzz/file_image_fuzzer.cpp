// Whole file images: whatever the bytes, opening answers a status or works,
// a file that opens can be stated and read along every key both ways, the
// storage check answers, and the file is never changed by any of it.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "recman/btrcall.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Calls first once, then next until a status ends the walk. The limit of 200 calls bounds the run
// on an image whose walk does not end by itself.
void Scan(std::array<std::uint8_t, 128>& block, std::int8_t key, std::uint16_t first,
          std::uint16_t next) {
  std::vector<std::uint8_t> record(16384);
  std::array<std::uint8_t, 255> keyBuffer{};
  std::uint16_t operation = first;
  for (int n = 0; n < 200; ++n) {
    // The call reads the room from length and writes back the length it read, so it is set anew
    // each turn; a short record would otherwise shrink the buffer for the next one.
    auto length = static_cast<std::uint16_t>(record.size());
    const std::int16_t status = BTRCALL(operation, block.data(), record.data(), &length,
                                        keyBuffer.data(), keyBuffer.size(), key);
    FUZZ_CHECK(length <= record.size());
    // A record cut to the buffer still counts as read, and the walk goes on past it.
    if (status != BTR_SUCCESS && status != BTR_DATA_BUFFER_TOO_SHORT) return;
    operation = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzzsupport::ScratchDir() + "/image.dat";
  // Side files left by an earlier input could otherwise be taken as belonging to the new image.
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    std::filesystem::remove(path + suffix);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::vector<std::uint8_t> before(data, data + size);
  std::vector<std::uint8_t> name = fuzzsupport::NameKey(path);
  std::array<std::uint8_t, 128> block{};
  std::uint16_t none = 0;
  const std::int16_t opened = BTRCALL(BTR_OP_OPEN, block.data(), nullptr, &none, name.data(),
                                      static_cast<std::uint8_t>(name.size()), -2);
  if (opened == BTR_SUCCESS) {
    std::vector<std::uint8_t> statistics(665);
    auto length = static_cast<std::uint16_t>(statistics.size());
    std::array<std::uint8_t, 128> scratch{};
    const std::int16_t stated = BTRCALL(BTR_OP_STAT, block.data(), statistics.data(), &length,
                                        scratch.data(), scratch.size(), 0);
    // Byte 4 holds the key count; if the call failed it is taken as 0 and no key is scanned.
    const int keys = stated == 0 ? statistics[4] : 0;
    for (int k = 0; k < keys && k < 24; ++k) {
      Scan(block, static_cast<std::int8_t>(k), 12, 6);
      Scan(block, static_cast<std::int8_t>(k), 13, 7);
    }
    FUZZ_CHECK(BTRCALL(BTR_OP_CLOSE, block.data(), nullptr, &none, nullptr, 0, 0) == BTR_SUCCESS);
  }
  std::array<char, 4096> report{};
  RecmanVerify(path.c_str(), report.data(), report.size());
  // The array starts as zeros, so this fails only if the call leaves something else in the last
  // byte.
  FUZZ_CHECK(report.back() == 0);
  // Compared last, after the close and the storage check, so that a write by either of them shows
  // too.
  FUZZ_CHECK(Bytes(path) == before);
  return 0;
}
