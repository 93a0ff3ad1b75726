/*
 * Builds the byte buffers the engine takes and passes them to BTRCALL, so that tests can work with
 * numbers, names and specs. A FileSpec is flattened by CreateBuffer and handed over by Create;
 * EngineFile then keeps the position block that ties its later calls to the file it opened.
 * Statuses come back unchanged for the test to judge. QueryText goes round the engine and reads
 * the stored file directly through SQLite.
 */
#include "tests/recman/engine_client.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "recman/btrcall.h"

namespace recmantest {
namespace {

// Low byte first, whatever the host's own order: 1024, or 0x0400, becomes 00 04.
void Append16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendZeros(std::vector<std::uint8_t>& bytes, std::size_t count) {
  bytes.insert(bytes.end(), count, 0);
}

// Lets unique_ptr close the connection on every return path of QueryText.
struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

}  // namespace

FileSpec ErrorFileSpec() {
  FileSpec spec;
  spec.keys = {{{1, 2, 0x0100, 1, 0}}};
  return spec;
}

// Writes a 16-byte file spec, 16 bytes for each segment, then the collating sequence if there is
// one. The editor's file, with one segment, comes to 32 bytes. Nothing is checked here, so tests
// can build buffers the engine must refuse.
std::vector<std::uint8_t> CreateBuffer(const FileSpec& spec) {
  std::vector<std::uint8_t> buffer;
  Append16(buffer, spec.recordLength);
  Append16(buffer, spec.pageSize);
  Append16(buffer, static_cast<std::uint16_t>(spec.keys.size()));
  AppendZeros(buffer, 4);  // record count
  Append16(buffer, spec.fileFlags);
  AppendZeros(buffer, 2);
  Append16(buffer, spec.preallocation);
  for (const auto& key : spec.keys) {
    for (std::size_t s = 0; s < key.size(); ++s) {
      const Segment& segment = key[s];
      Append16(buffer, segment.position);
      Append16(buffer, segment.length);
      // Flag 0x10 says that another segment of the same key follows. Each segment but the last
      // gets it, so a key of three has it on the first two; without it they would read as separate
      // keys.
      Append16(buffer, static_cast<std::uint16_t>(segment.flags | (s + 1 < key.size() ? 0x10 : 0)));
      AppendZeros(buffer, 4);
      buffer.push_back(segment.type);
      buffer.push_back(segment.nullValue);
      AppendZeros(buffer, 4);
    }
  }
  if (spec.collatingSequence)
    buffer.insert(buffer.end(), spec.collatingSequence->begin(), spec.collatingSequence->end());
  return buffer;
}

std::vector<std::uint8_t> CollatingSequence(const std::array<std::uint8_t, 256>& table) {
  // One signature byte and an eight-character name, padded with a space; with the 256-byte table
  // the block is 265 bytes.
  constexpr std::array<std::uint8_t, 9> header{0xAC, 'T', 'E', 'S', 'T', 'A', 'C', 'S', ' '};
  std::vector<std::uint8_t> block(header.size() + table.size());
  std::copy(header.begin(), header.end(), block.begin());
  std::copy(table.begin(), table.end(), block.begin() + header.size());
  return block;
}

// The terminating zero is part of the key, so the key length passed on counts it too.
std::vector<std::uint8_t> NameKey(const std::string& path) {
  std::vector<std::uint8_t> key(path.begin(), path.end());
  key.push_back(0);
  return key;
}

std::int16_t Create(const std::string& path, std::vector<std::uint8_t> buffer,
                    std::int8_t keyNumber) {
  // Creating does not leave the file open, so the position block can be dropped after the call.
  std::array<std::uint8_t, 128> block{};
  std::vector<std::uint8_t> key = NameKey(path);
  auto length = static_cast<std::uint16_t>(buffer.size());
  return BTRCALL(BTR_OP_CREATE, block.data(), buffer.data(), &length, key.data(),
                 static_cast<std::uint8_t>(key.size()), keyNumber);
}

std::int16_t CreateErrorFile(const std::string& path) {
  return Create(path, CreateBuffer(ErrorFileSpec()));
}

// Bytes 0 and 1 hold the number in host order, byte 2 the name's length and bytes 3 to 82 the
// name, cut at 80 characters. The rest stays zero.
std::vector<std::uint8_t> ErrorRecord(std::int16_t number, const std::string& name) {
  std::vector<std::uint8_t> record(ErrorRecordLength, 0);
  std::memcpy(record.data(), &number, sizeof number);
  const std::size_t length = std::min<std::size_t>(name.size(), 80);
  record[2] = static_cast<std::uint8_t>(length);
  std::copy_n(name.begin(), length, record.begin() + 3);
  return record;
}

std::int16_t NumberOf(std::span<const std::uint8_t> record) {
  std::int16_t number = 0;
  std::memcpy(&number, record.data(), sizeof number);
  return number;
}

// The length byte can say up to 255, so it is capped at the 80 characters the field holds.
std::string NameOf(std::span<const std::uint8_t> record) {
  return std::string(record.begin() + 3, record.begin() + 3 + std::min<int>(record[2], 80));
}

EngineFile::~EngineFile() {
  if (open_) Close();
}

std::int16_t EngineFile::Open(const std::string& path, std::int8_t mode) {
  std::vector<std::uint8_t> key = NameKey(path);
  std::uint16_t length = 0;
  const std::int16_t status = BTRCALL(BTR_OP_OPEN, block_.data(), nullptr, &length, key.data(),
                                      static_cast<std::uint8_t>(key.size()), mode);
  // A failed second Open must not make the destructor forget a file that is still open.
  open_ = open_ || status == 0;
  return status;
}

std::int16_t EngineFile::Close() {
  std::uint16_t length = 0;
  const std::int16_t status = BTRCALL(BTR_OP_CLOSE, block_.data(), nullptr, &length, nullptr, 0, 0);
  // After a failed close the flag stays set, and the destructor tries once more.
  if (status == 0) open_ = false;
  return status;
}

std::int16_t EngineFile::Call(std::uint16_t operation, std::span<std::uint8_t> data,
                              std::uint16_t& dataLength, std::span<std::uint8_t> key,
                              std::int8_t keyNumber) {
  return BTRCALL(operation, block_.data(), data.data(), &dataLength, key.data(),
                 static_cast<std::uint8_t>(key.size()), keyNumber);
}

std::int16_t EngineFile::Insert(std::int16_t number, const std::string& name,
                                std::int8_t keyNumber) {
  std::vector<std::uint8_t> record = ErrorRecord(number, name);
  std::array<std::uint8_t, 2> key{};
  std::uint16_t length = ErrorRecordLength;
  return Call(BTR_OP_INSERT, record, length, key, keyNumber);
}

std::int16_t EngineFile::Update(std::int16_t number, const std::string& name,
                                std::int8_t keyNumber) {
  std::vector<std::uint8_t> record = ErrorRecord(number, name);
  std::array<std::uint8_t, 2> key{};
  std::uint16_t length = ErrorRecordLength;
  return Call(BTR_OP_UPDATE, record, length, key, keyNumber);
}

std::int16_t EngineFile::Delete() {
  std::uint16_t length = 0;
  return Call(BTR_OP_DELETE, {}, length, {});
}

std::int16_t EngineFile::Get(std::uint16_t operation, std::int16_t& number, std::string* name,
                             std::int8_t keyNumber) {
  // Starting from zeros, the record reads as an empty name if the call puts nothing in it.
  std::vector<std::uint8_t> record(ErrorRecordLength, 0);
  std::array<std::uint8_t, 2> key{};
  std::memcpy(key.data(), &number, sizeof number);
  std::uint16_t length = ErrorRecordLength;
  const std::int16_t status = Call(operation, record, length, key, keyNumber);
  // The key buffer works both ways: after a step to another record, number holds the key the
  // engine returned.
  std::memcpy(&number, key.data(), sizeof number);
  if (name != nullptr) *name = NameOf(record);
  return status;
}

std::int16_t EngineFile::Stat(std::vector<std::uint8_t>& statistics) {
  // 665 bytes hold the largest definition the tests create, 24 segments and a collating sequence.
  // The vector is then cut to the length the call reports.
  statistics.assign(665, 0);
  std::array<std::uint8_t, 128> scratch{};
  std::uint16_t length = 665;
  const std::int16_t status = Call(BTR_OP_STAT, statistics, length, scratch);
  statistics.resize(length);
  return status;
}

// Transactions belong to no single file, so a blank block serves.
std::int16_t EngineFile::TransactionCall(std::uint16_t operation) {
  std::array<std::uint8_t, 128> block{};
  std::uint16_t length = 0;
  return BTRCALL(operation, block.data(), nullptr, &length, nullptr, 0, 0);
}

std::string QueryText(const std::string& path, const std::string& sql) {
  sqlite3* raw = nullptr;
  // Read-write, so that its close tidies the WAL away like the engine's.
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  std::unique_ptr<sqlite3, Closer> db(raw);
  sqlite3_stmt* statement = nullptr;
  // Errors come back as text, so a comparison in a test fails with SQLite's message in view.
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db.get());
  std::string result = "no row";
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    result = text == nullptr ? "" : reinterpret_cast<const char*>(text);
  } else {
    result = sqlite3_errmsg(db.get());
  }
  // The statement must go before the connection does: sqlite3_close_v2 puts off the real close
  // while one is unfinished, and the WAL would stay.
  sqlite3_finalize(statement);
  return result;
}

std::string IntegrityCheck(const std::string& path) {
  return QueryText(path, "PRAGMA integrity_check");
}

}  // namespace recmantest
