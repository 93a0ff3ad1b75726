// The create-buffer parser: any bytes answer 0 or one of the documented
// refusals, never more than was given is kept, and a sample of the accepted
// buffers goes through a real create, open and stat, whose bytes must be
// the kept ones.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "internal/file_definition.h"
#include "recman/btrcall.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool Documented(std::int16_t status) {
  constexpr std::array<std::int16_t, 9> refusals{22, 24, 26, 27, 28, 29, 45, 48, 49};
  return std::find(refusals.begin(), refusals.end(), status) != refusals.end();
}

std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i)
    hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

void RoundTrip(std::span<const std::uint8_t> buffer, const std::vector<std::uint8_t>& stored) {
  static const std::string path = fuzzsupport::ScratchDir() + "/created.dat";
  std::vector<std::uint8_t> name = fuzzsupport::NameKey(path);
  std::array<std::uint8_t, 128> block{};
  std::vector<std::uint8_t> copy(buffer.begin(), buffer.end());
  auto length = static_cast<std::uint16_t>(copy.size());
  const auto nameLength = static_cast<std::uint8_t>(name.size());
  const std::int16_t created =
      BTRCALL(BTR_OP_CREATE, block.data(), copy.data(), &length, name.data(), nameLength, 0);
  FUZZ_CHECK(created == BTR_SUCCESS);
  std::uint16_t none = 0;
  FUZZ_CHECK(BTRCALL(BTR_OP_OPEN, block.data(), nullptr, &none, name.data(), nameLength, 0) ==
             BTR_SUCCESS);
  // Exactly the kept bytes fit; one fewer answers 22 with what fits.
  for (const std::size_t room : {stored.size(), stored.size() - 1}) {
    auto statistics = std::make_unique<std::uint8_t[]>(room);
    auto statLength = static_cast<std::uint16_t>(room);
    std::array<std::uint8_t, 128> scratch{};
    const std::int16_t status =
        BTRCALL(BTR_OP_STAT, block.data(), statistics.get(), &statLength, scratch.data(),
                static_cast<std::uint8_t>(scratch.size()), 0);
    FUZZ_CHECK(status == (room == stored.size() ? 0 : 22));
    FUZZ_CHECK(statLength == room);
    FUZZ_CHECK(std::equal(statistics.get(), statistics.get() + room, stored.begin()));
  }
  FUZZ_CHECK(BTRCALL(BTR_OP_CLOSE, block.data(), nullptr, &none, nullptr, 0, 0) == BTR_SUCCESS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  // A copy of exactly the given size, so any read past it is caught.
  auto exact = std::make_unique<std::uint8_t[]>(size);
  std::copy_n(data, size, exact.get());
  const std::span<const std::uint8_t> buffer(exact.get(), size);
  const recman::ParsedDefinition parsed = recman::ParseDefinition(buffer);
  if (parsed.status != BTR_SUCCESS) {
    FUZZ_CHECK(Documented(parsed.status));
    return 0;
  }
  const std::vector<std::uint8_t>& stored = parsed.definition.stored;
  FUZZ_CHECK(stored.size() >= 16 && stored.size() <= size);
  // Kept: the specs of the segments used, then the collating sequence, which
  // is always the buffer's last 265 bytes; specs given beyond the keys go.
  const std::size_t sequence = parsed.definition.collatingTable ? 265 : 0;
  const std::size_t specs = stored.size() - sequence;
  for (std::size_t i = 0; i < specs; ++i)
    FUZZ_CHECK(stored[i] == (i >= 6 && i < 10 ? 0 : buffer[i]));
  FUZZ_CHECK(std::equal(stored.begin() + static_cast<std::ptrdiff_t>(specs), stored.end(),
                        buffer.end() - static_cast<std::ptrdiff_t>(sequence)));
  // A real create costs a thousand parses: a fixed sample by content.
  if (Hash(data, size) % 64 == 0) RoundTrip(buffer, stored);
  return 0;
}
