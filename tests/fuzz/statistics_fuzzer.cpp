// The statistics writer, and the reads and version beside it, with a data
// length that is fuzzed: the engine writes within the length given and
// nothing more, says how much it wrote, and answers 22 when the answer is
// cut. The buffers are exactly as long as they claim to be.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "recman/btrcall.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct OpenedFile {
  std::array<std::uint8_t, 128> block{};
  std::uint16_t statisticsLength = 0;
};

std::vector<std::uint8_t> VariableWithCollatingSequence() {
  // Record length 20, variable length; one key of two segments, the first
  // a case-insensitive string, the second with the collating sequence.
  std::vector<std::uint8_t> buffer(16 + 32 + 265, 0);
  buffer[0] = 20;
  buffer[3] = 1024 >> 8;
  buffer[4] = 1;
  buffer[10] = 1;
  buffer[16] = 1;
  buffer[18] = 4;
  buffer[20] = 0x10;
  buffer[21] = 0x04;
  buffer[32] = 5;
  buffer[34] = 6;
  buffer[36] = 0x20 | 0x01;
  buffer[37] = 0;
  buffer[48] = 0xAC;
  for (int i = 0; i < 256; ++i)
    buffer[57 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // Segments of one key agree on duplicates: the first allows them too.
  buffer[20] |= 0x01;
  return buffer;
}

std::vector<OpenedFile>& Files() {
  static std::vector<OpenedFile> files = [] {
    std::vector<OpenedFile> opened;
    const std::vector<std::vector<std::uint8_t>> buffers{fuzzsupport::ErrorFileCreateBuffer(),
                                                         VariableWithCollatingSequence()};
    int n = 0;
    for (std::vector<std::uint8_t> buffer : buffers) {
      const std::string path = fuzzsupport::ScratchDir() + "/stat" + std::to_string(n++);
      std::vector<std::uint8_t> name = fuzzsupport::NameKey(path);
      OpenedFile file;
      auto length = static_cast<std::uint16_t>(buffer.size());
      const auto nameLength = static_cast<std::uint8_t>(name.size());
      FUZZ_CHECK(BTRCALL(BTR_OP_CREATE, file.block.data(), buffer.data(), &length, name.data(),
                         nameLength, -1) == BTR_SUCCESS);
      std::uint16_t none = 0;
      FUZZ_CHECK(BTRCALL(BTR_OP_OPEN, file.block.data(), nullptr, &none, name.data(), nameLength,
                         0) == BTR_SUCCESS);
      for (std::uint8_t k = 0; k < 3; ++k) {
        std::vector<std::uint8_t> record(static_cast<std::size_t>(buffer[0] | (buffer[1] << 8)), 0);
        record[0] = k;
        record[4] = static_cast<std::uint8_t>('a' + k);
        auto recordLength = static_cast<std::uint16_t>(record.size());
        std::array<std::uint8_t, 255> key{};
        FUZZ_CHECK(BTRCALL(BTR_OP_INSERT, file.block.data(), record.data(), &recordLength,
                           key.data(), static_cast<std::uint8_t>(key.size()), 0) == BTR_SUCCESS);
      }
      file.statisticsLength = static_cast<std::uint16_t>(buffer.size());
      opened.push_back(file);
    }
    return opened;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::vector<OpenedFile>& files = Files();
  OpenedFile& file = files[data[0] % files.size()];
  constexpr std::array<std::uint16_t, 8> operations{15, 26, 12, 13, 5, 9, 62, 6};
  const std::uint16_t operation = operations[data[1] % operations.size()];
  const auto given = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
  const std::uint8_t keyLength = data[4];
  auto buffer = std::make_unique<std::uint8_t[]>(given);
  auto key = std::make_unique<std::uint8_t[]>(keyLength);
  for (std::size_t i = 0; i < keyLength; ++i)
    key[i] = 5 + i < size ? data[5 + i] : 0;
  std::uint16_t length = given;
  const std::int16_t status =
      BTRCALL(operation, file.block.data(), buffer.get(), &length, key.get(), keyLength, 0);
  if (operation == BTR_OP_STAT) {
    FUZZ_CHECK(status == (given >= file.statisticsLength ? 0 : 22));
    FUZZ_CHECK(length == std::min(given, file.statisticsLength));
  } else if (operation == BTR_OP_VERSION) {
    FUZZ_CHECK(status == (given >= 5 ? 0 : 22));
    FUZZ_CHECK(length == std::min<std::uint16_t>(given, 5));
  } else if (operation == BTR_OP_GET_FIRST + BTR_KEY_ONLY_BIAS) {
    FUZZ_CHECK(length == given);  // key-only reads leave the data alone
  } else {
    FUZZ_CHECK(length <= given);
    if (status == BTR_DATA_BUFFER_TOO_SHORT) FUZZ_CHECK(length == given);
  }
  return 0;
}
