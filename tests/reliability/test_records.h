// Records that check themselves, and the file contents the campaigns
// compare against their models.
//
// Each record is an editor's record (number, name, text) whose bytes follow
// from its number and a version alone, the text ending in a checksum, so a
// reader that knows nothing else can still tell a whole record from a torn,
// mixed or damaged one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errorfile/error_record.h"
#include "tests/support/engine_file.h"

namespace reliability {

std::vector<std::uint8_t> RecordFor(std::int16_t key, std::uint32_t version);

struct RecordIdentity {
  std::int16_t key = 0;
  std::uint32_t version = 0;
};
// The key and version when every byte is what RecordFor gives for them.
std::optional<RecordIdentity> Identify(std::span<const std::uint8_t> record);

// Key -> version of each record in a file.
using Contents = std::map<std::int16_t, std::uint32_t>;

struct FileReading {
  std::int16_t status = 0;  // of the first call that failed, else 0
  Contents contents;
  int damaged = 0;  // records that are not whole
};
// Every record in key order, through BTRCALL (open mode 0).
FileReading ReadContents(const std::string& path);
// The same through a file already open, which stays open.
FileReading ReadContents(testsupport::EngineFile& file);

// What one operation does to the contents.
struct Effect {
  char kind = 'I';  // I insert, U update, D delete
  std::int16_t key = 0;
  std::uint32_t version = 0;  // I and U
};
using Operation = std::vector<Effect>;  // several for a transaction

std::string Describe(const Operation& operation);
// "I17:1 U3:4 D9" back into effects; none when malformed.
std::optional<Operation> ParseOperation(const std::string& text);
void Apply(const Operation& operation, Contents& contents);

std::string Describe(const Contents& contents);

}  // namespace reliability
