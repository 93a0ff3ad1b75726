/*
 * Builds records computed from a key and a version, recognises them again when read, and keeps the
 * key-to-version model for comparison. Identify takes key and version from the name and rebuilds
 * the record through RecordFor, so a change to the bytes RecordFor makes turns records written
 * earlier into damaged ones. ReadContents passes each record it walks to Identify, while Apply
 * plays an Operation onto a Contents map. No state is kept between calls.
 */
#include "tests/reliability/test_records.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "recman/btrcall.h"
#include "tests/support/engine_file.h"

namespace reliability {
namespace {

constexpr std::size_t NameOffset = 2;
// One length byte and up to 80 name characters come first: 2 + 1 + 80.
constexpr std::size_t TextOffset = 83;
constexpr std::size_t MaxText = 900;

std::uint32_t Fnv(std::span<const std::uint8_t> bytes, std::uint32_t hash = 2166136261u) {
  for (std::uint8_t b : bytes)
    hash = (hash ^ b) * 16777619u;
  return hash;
}

// A xorshift step. Zero would map to itself for ever, so the state must start nonzero.
std::uint32_t Next(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

std::vector<std::uint8_t> RecordFor(std::int16_t key, std::uint32_t version) {
  std::vector<std::uint8_t> record(ErrorRecordLength, 0);
  // Unsigned, so that a negative key splits into plain bytes, low byte first: -2 becomes 0xFFFE,
  // stored as FE FF.
  const auto number = static_cast<std::uint16_t>(key);
  record[0] = static_cast<std::uint8_t>(number & 0xFF);
  record[1] = static_cast<std::uint8_t>(number >> 8);
  const std::string name = "K" + std::to_string(key) + "V" + std::to_string(version);
  record[NameOffset] = static_cast<std::uint8_t>(name.size());
  std::memcpy(record.data() + NameOffset + 1, name.data(), name.size());
  std::uint32_t state = (static_cast<std::uint32_t>(number) << 16) ^ version ^ 0x9E3779B9u;
  if (state == 0) state = 1;
  // Lengths vary, so that updates move bytes across the page.
  const std::size_t length = 40 + Next(state) % (MaxText - 40 - 9);
  // length is 40 to 890, so with the 9 checksum characters the text takes at most 899 bytes and a
  // zero byte still follows it.
  for (std::size_t i = 0; i < length; ++i)
    record[TextOffset + i] = static_cast<std::uint8_t>('a' + Next(state) % 26);
  std::array<char, 10> sum{};
  // The hash covers number, name and letters, so all must be in place by now. The tenth character
  // of sum is the terminator, which is not copied.
  std::snprintf(sum.data(), sum.size(), "#%08x",
                Fnv(std::span<const std::uint8_t>(record).first(TextOffset + length)));
  std::memcpy(record.data() + TextOffset + length, sum.data(), 9);
  return record;
}

std::optional<RecordIdentity> Identify(std::span<const std::uint8_t> record) {
  // The fixed offsets and the std::equal below rely on this size.
  if (record.size() != ErrorRecordLength) return std::nullopt;
  const std::size_t nameLength = record[NameOffset];
  if (nameLength > 80) return std::nullopt;
  const std::string name(record.begin() + NameOffset + 1,
                         record.begin() + NameOffset + 1 + static_cast<long>(nameLength));
  int key = 0;
  unsigned version = 0;
  if (std::sscanf(name.c_str(), "K%dV%u", &key, &version) != 2) return std::nullopt;
  // Checked before the cast, which would turn 65553 into 17.
  if (key < INT16_MIN || key > INT16_MAX) return std::nullopt;
  const RecordIdentity identity{static_cast<std::int16_t>(key), version};
  const std::vector<std::uint8_t> expected = RecordFor(identity.key, identity.version);
  // Comparing everything also catches what sscanf passes over, such as characters after the
  // version or stray bytes behind the text.
  if (!std::equal(expected.begin(), expected.end(), record.begin())) return std::nullopt;
  return identity;
}

FileReading ReadContents(testsupport::EngineFile& file) {
  FileReading reading;
  const std::int16_t walked = file.ForEachRecord([&](std::span<const std::uint8_t> record) {
    const auto identity = Identify(record);
    // A key met a second time counts as damaged, and the first version stays.
    if (!identity || reading.contents.count(identity->key) != 0)
      ++reading.damaged;
    else
      reading.contents[identity->key] = identity->version;
    return true;
  });
  // End of file is how a complete walk ends, so it leaves status at 0.
  if (walked != BTR_END_OF_FILE) reading.status = walked;
  return reading;
}

FileReading ReadContents(const std::string& path) {
  testsupport::EngineFile file;
  if (const std::int16_t status = file.Open(path); status != BTR_SUCCESS) {
    FileReading reading;
    reading.status = status;
    return reading;
  }
  FileReading reading = ReadContents(file);
  // A failed close is reported only when the walk succeeded, so the first failure is the one kept.
  if (const std::int16_t status = file.Close();
      status != BTR_SUCCESS && reading.status == BTR_SUCCESS)
    reading.status = status;
  return reading;
}

std::string Describe(const Operation& operation) {
  std::string text;
  for (const Effect& effect : operation) {
    if (!text.empty()) text += ' ';
    text += effect.kind + std::to_string(effect.key);
    if (effect.kind != 'D') text += ':' + std::to_string(effect.version);
  }
  return text;
}

std::optional<Operation> ParseOperation(const std::string& text) {
  Operation operation;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    Effect effect;
    effect.kind = word[0];
    int key = 0;
    unsigned version = 0;
    if (effect.kind == 'D') {
      if (std::sscanf(word.c_str() + 1, "%d", &key) != 1) return std::nullopt;
    } else if (effect.kind == 'I' || effect.kind == 'U') {
      if (std::sscanf(word.c_str() + 1, "%d:%u", &key, &version) != 2) return std::nullopt;
    } else {
      return std::nullopt;
    }
    effect.key = static_cast<std::int16_t>(key);
    effect.version = version;
    operation.push_back(effect);
  }
  // Blank text is refused, so the empty string Describe gives for an empty operation does not
  // parse back.
  if (operation.empty()) return std::nullopt;
  return operation;
}

// Effects apply in order, so the last one on a key wins: "I5:1 D5" leaves 5 absent. Insert and
// update both just set the version, and deleting an absent key changes nothing.
void Apply(const Operation& operation, Contents& contents) {
  for (const Effect& effect : operation) {
    if (effect.kind == 'D')
      contents.erase(effect.key);
    else
      contents[effect.key] = effect.version;
  }
}

std::string Describe(const Contents& contents) {
  std::string text = std::to_string(contents.size()) + " records:";
  int shown = 0;
  for (const auto& [key, version] : contents) {
    // Twelve entries are printed, lowest keys first; the count in front still covers them all.
    if (++shown > 12) {
      text += " ...";
      break;
    }
    text += " " + std::to_string(key) + ":" + std::to_string(version);
  }
  return text;
}

}  // namespace reliability
