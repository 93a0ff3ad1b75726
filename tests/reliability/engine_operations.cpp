/*
 * Runs inserts, updates, deletes and transactions on an engine file and hands the first failing
 * status straight back to the caller. A single effect is the smallest unit; an operation runs one
 * effect bare or several inside a transaction, and the table at the end wraps such operations as
 * callables for a sweep. Updates, deletes and the read-back need an open file that already holds
 * the record they name.
 */
#include "tests/reliability/engine_operations.h"

#include "recman/btrcall.h"

namespace reliability {

// No transaction surrounds the loop, so records inserted before a failure are not rolled back
// here. last must stay below 32767, because key could never pass it and the loop would not end.
std::int16_t InsertRecords(const std::string& path, std::int16_t first, std::int16_t last) {
  EngineFile file;
  if (const std::int16_t status = file.Open(path); status != BTR_SUCCESS) return status;
  for (std::int16_t key = first; key <= last; ++key)
    if (const std::int16_t status = file.InsertRecord(RecordFor(key, 1)); status != BTR_SUCCESS)
      return status;
  return file.Close();
}

std::int16_t MakeFileOfRecords(const std::string& path, std::int16_t count) {
  if (const std::int16_t status = testsupport::CreateErrorFile(path); status != BTR_SUCCESS)
    return status;
  return InsertRecords(path, 1, count);
}

std::int16_t DoEffect(EngineFile& file, const Effect& effect) {
  if (effect.kind == 'I') return file.InsertRecord(RecordFor(effect.key, effect.version));
  testsupport::Record record;
  std::int16_t key = effect.key;
  // The read makes the record the current one, which the update or delete then acts on; if it is
  // missing, its status is returned and nothing is changed.
  if (const std::int16_t status = file.Read(BTR_OP_GET_EQUAL, key, record); status != BTR_SUCCESS)
    return status;
  if (effect.kind == 'U') return file.UpdateRecord(RecordFor(effect.key, effect.version));
  return file.Delete();
}

std::int16_t DoOperation(EngineFile& file, const Operation& operation) {
  if (operation.size() == 1) return DoEffect(file, operation.front());
  if (const std::int16_t status = EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION);
      status != BTR_SUCCESS)
    return status;
  for (const Effect& effect : operation) {
    if (const std::int16_t status = DoEffect(file, effect); status != BTR_SUCCESS) {
      // The abort's own status is dropped, so the caller learns what made the effect fail.
      EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION);
      return status;
    }
  }
  return EngineFile::TransactionCall(BTR_OP_END_TRANSACTION);
}

std::int16_t ReadBack(EngineFile& file) {
  testsupport::Record record;
  // No operation in the table below touches record 10, so it can be read back after each of them.
  std::int16_t key = 10;
  const std::int16_t status = file.Read(BTR_OP_GET_EQUAL, key, record);
  if (status != BTR_SUCCESS) return status;
  return Identify(record) ? 0 : BTR_IO_ERROR;
}

std::span<const SweptOperation> SweptOperations() {
  // The effects text and the lambda must agree, since a sweep applies the text to its expected
  // contents while the lambda changes the file. The array is static so that the returned span
  // stays valid.
  static const SweptOperation Operations[] = {
      {"open", false, "",
       [](EngineFile& file, const std::string& dir) { return file.Open(dir + "/BTRIEVE.ERR"); }},
      {"insert", true, "I100:2",
       [](EngineFile& file, const std::string&) {
         return DoOperation(file, {{'I', 100, 2}});
       }},
      {"update", true, "U5:2",
       [](EngineFile& file, const std::string&) {
         return DoOperation(file, {{'U', 5, 2}});
       }},
      {"delete", true, "D6",
       [](EngineFile& file, const std::string&) {
         return DoOperation(file, {{'D', 6, 0}});
       }},
      {"transaction", true, "I101:2 U7:2 D8",
       [](EngineFile& file, const std::string&) {
         return DoOperation(file, {{'I', 101, 2}, {'U', 7, 2}, {'D', 8, 0}});
       }},
      {"read", true, "", [](EngineFile& file, const std::string&) { return ReadBack(file); }},
      {"stat", true, "",
       [](EngineFile& file, const std::string&) {
         std::vector<std::uint8_t> statistics;
         return file.Stat(statistics);
       }},
      {"create", false, "",
       [](EngineFile&, const std::string& dir) {
         return testsupport::CreateErrorFile(dir + "/NEW.ERR");
       }},
      {"close", true, "", [](EngineFile& file, const std::string&) { return file.Close(); }},
  };
  return Operations;
}

}  // namespace reliability
