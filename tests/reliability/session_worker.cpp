// One user's session on a shared file, one command a line: the owner, or a
// colleague who may only read, as VELLUMCRAFT_WORKER_USER names them.
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_modes.h"
#include "tests/support/engine_file.h"
#include "tests/support/line_child.h"

namespace reliability {
namespace {

using testsupport::EngineFile;
using testsupport::SayToParent;

std::string Status(std::int16_t status) {
  return std::to_string(status);
}

// What record number holds: its version, "forged" for the colleague's
// forgery, "bad" for bytes no writer of the tests' made.
std::string Seen(EngineFile& file, std::int16_t number, std::int16_t& status) {
  testsupport::Record record;
  std::int16_t key = number;
  status = file.Read(BTR_OP_GET_EQUAL, key, record);
  if (status != BTR_SUCCESS) return "-";
  if (testsupport::NameOf(record) == "FORGED") return "forged";
  const auto identity = Identify(record);
  return identity && identity->key == number ? std::to_string(identity->version) : "bad";
}

std::int16_t Update(EngineFile& file, std::int16_t number, std::uint32_t version) {
  std::int16_t key = number;
  testsupport::Record record;
  if (const std::int16_t status = file.Read(BTR_OP_GET_EQUAL, key, record); status != BTR_SUCCESS)
    return status;
  return file.UpdateRecord(RecordFor(number, version));
}

}  // namespace

int RunSession(const std::string& path) {
  if (!DropPrivileges()) {
    SayToParent("fail drop");
    return 3;
  }
  SayToParent("user " + std::to_string(geteuid()));
  EngineFile file;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "open") {
      int mode = 0;
      words >> mode;
      SayToParent("open " + Status(file.Open(path, static_cast<std::int8_t>(mode))));
    } else if (command == "close") {
      SayToParent("close " + Status(file.Close()));
    } else if (command == "update") {
      std::int16_t number = 0;
      std::uint32_t version = 0;
      words >> number >> version;
      SayToParent("update " + Status(Update(file, number, version)));
    } else if (command == "updates") {
      std::int16_t number = 0;
      std::uint32_t first = 0, last = 0;
      words >> number >> first >> last;
      std::int16_t status = BTR_SUCCESS;
      std::uint32_t done = first - 1;
      for (std::uint32_t version = first; version <= last && status == BTR_SUCCESS; ++version) {
        status = Update(file, number, version);
        if (status == BTR_SUCCESS) done = version;
      }
      SayToParent("updates " + Status(status) + " " + std::to_string(done));
    } else if (command == "get") {
      std::int16_t number = 0;
      words >> number;
      std::int16_t status = BTR_SUCCESS;
      const std::string seen = Seen(file, number, status);
      SayToParent("get " + Status(status) + " " + seen);
    } else if (command == "show") {
      // As errfile show does: open read-only, read, close.
      std::int16_t number = 0;
      words >> number;
      EngineFile shown;
      const std::int16_t opened = shown.Open(path, BTR_MODE_READ_ONLY);
      std::int16_t status = BTR_SUCCESS;
      const std::string seen = opened == BTR_SUCCESS ? Seen(shown, number, status) : "-";
      shown.Close();
      SayToParent("show " + Status(opened) + " " + Status(status) + " " + seen);
    } else if (command == "cycle") {
      // As errfile set does: open, write, close.
      std::int16_t number = 0;
      std::uint32_t version = 0;
      words >> number >> version;
      EngineFile cycled;
      const std::int16_t opened = cycled.Open(path);
      const std::int16_t updated = opened == BTR_SUCCESS ? Update(cycled, number, version) : -1;
      const std::int16_t closed = opened == BTR_SUCCESS ? cycled.Close() : -1;
      SayToParent("cycle " + Status(opened) + " " + Status(updated) + " " + Status(closed));
    } else if (command == "read") {
      const FileReading reading = ReadContents(file);
      SayToParent("read " + Status(reading.status) + " " + std::to_string(reading.damaged) + " " +
                  Describe(reading.contents));
    } else {
      SayToParent("unknown " + line);
    }
  }
  return 0;
}

}  // namespace reliability
