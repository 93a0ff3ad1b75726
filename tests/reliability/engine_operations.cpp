#include "tests/reliability/engine_operations.h"

#include "recman/btrcall.h"

namespace reliability {

std::array<std::uint8_t, 2> KeyOf(std::int16_t key) {
  const auto k = static_cast<std::uint16_t>(key);
  return {static_cast<std::uint8_t>(k & 0xFF), static_cast<std::uint8_t>(k >> 8)};
}

std::int16_t Transaction(std::uint16_t operation) {
  return recmantest::EngineFile::TransactionCall(operation);
}

// Reads the record of key into record: 0, 4, or a failure.
std::int16_t GetEqual(recmantest::EngineFile& file, std::int16_t key,
                      std::vector<std::uint8_t>& record) {
  record.assign(RecordLength, 0);
  auto keyBuffer = KeyOf(key);
  std::uint16_t length = RecordLength;
  const std::int16_t status = file.Call(BTR_OP_GET_EQUAL, record, length, keyBuffer);
  record.resize(length);
  return status;
}

std::int16_t Write(recmantest::EngineFile& file, std::uint16_t operation, std::int16_t key,
                   std::uint32_t version) {
  std::vector<std::uint8_t> record = RecordFor(key, version);
  auto keyBuffer = KeyOf(key);
  std::uint16_t length = RecordLength;
  return file.Call(operation, record, length, keyBuffer);
}

std::int16_t MakeFileOfRecords(const std::string& path, std::int16_t count) {
  if (const std::int16_t status = recmantest::CreateErrorFile(path); status != 0) return status;
  recmantest::EngineFile file;
  if (const std::int16_t status = file.Open(path); status != 0) return status;
  for (std::int16_t key = 1; key <= count; ++key)
    if (const std::int16_t status = Write(file, 2, key, 1); status != 0) return status;
  return file.Close();
}

std::int16_t DoEffect(recmantest::EngineFile& file, const Effect& effect) {
  if (effect.kind == 'I') return Write(file, 2, effect.key, effect.version);
  std::vector<std::uint8_t> record;
  if (const std::int16_t status = GetEqual(file, effect.key, record); status != 0) return status;
  if (effect.kind == 'U') return Write(file, 3, effect.key, effect.version);
  std::uint16_t length = 0;
  return file.Call(BTR_OP_DELETE, {}, length, {});
}

std::int16_t DoOperation(recmantest::EngineFile& file, const Operation& operation) {
  if (operation.size() == 1) return DoEffect(file, operation.front());
  if (const std::int16_t status = Transaction(19); status != 0) return status;
  for (const Effect& effect : operation) {
    if (const std::int16_t status = DoEffect(file, effect); status != 0) {
      Transaction(21);
      return status;
    }
  }
  return Transaction(20);
}

std::int16_t ReadBack(recmantest::EngineFile& file) {
  std::vector<std::uint8_t> record;
  const std::int16_t status = GetEqual(file, 10, record);
  if (status != 0) return status;
  return Identify(record) ? 0 : 2;
}

std::span<const SweptOperation> SweptOperations() {
  static const SweptOperation Operations[] = {
      {"open", false, "",
       [](recmantest::EngineFile& file, const std::string& dir) {
         return file.Open(dir + "/BTRIEVE.ERR");
       }},
      {"insert", true, "I100:2",
       [](recmantest::EngineFile& file, const std::string&) {
         return DoOperation(file, {{'I', 100, 2}});
       }},
      {"update", true, "U5:2",
       [](recmantest::EngineFile& file, const std::string&) {
         return DoOperation(file, {{'U', 5, 2}});
       }},
      {"delete", true, "D6",
       [](recmantest::EngineFile& file, const std::string&) {
         return DoOperation(file, {{'D', 6, 0}});
       }},
      {"transaction", true, "I101:2 U7:2 D8",
       [](recmantest::EngineFile& file, const std::string&) {
         return DoOperation(file, {{'I', 101, 2}, {'U', 7, 2}, {'D', 8, 0}});
       }},
      {"read", true, "",
       [](recmantest::EngineFile& file, const std::string&) { return ReadBack(file); }},
      {"stat", true, "",
       [](recmantest::EngineFile& file, const std::string&) {
         std::vector<std::uint8_t> statistics;
         return file.Stat(statistics);
       }},
      {"create", false, "",
       [](recmantest::EngineFile&, const std::string& dir) {
         return recmantest::CreateErrorFile(dir + "/NEW.ERR");
       }},
      {"close", true, "",
       [](recmantest::EngineFile& file, const std::string&) { return file.Close(); }},
  };
  return Operations;
}

}  // namespace reliability
