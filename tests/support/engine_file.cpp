/*
 * Wraps BTRCALL for tests: builds the buffers the engine expects, and keeps one open file with its
 * position block in an EngineFile. A test creates a file through Create, opens it with
 * EngineFile::Open and then works on it through Call, which passes the same block_ each time so
 * that the engine can keep its place. Read serves both Get and ForEachRecord. Engine statuses are
 * handed back unchanged, except where ForEachRecord is stopped by its visitor.
 */
#include "tests/support/engine_file.h"

#include <algorithm>
#include <cstring>

namespace testsupport {
namespace {

// The name is stored as a length byte followed by at most this many characters.
constexpr std::size_t NameMaxLength = 80;
constexpr std::size_t TextMaxLength = 900;

// Low byte first whatever the host's order is: 0x0203 is appended as 03 02.
void Append16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendZeros(std::vector<std::uint8_t>& bytes, std::size_t count) {
  bytes.insert(bytes.end(), count, 0);
}

// Uses the host's byte order, as RecordOf does for the number inside the record, so key and record
// agree.
std::array<std::uint8_t, 2> KeyOf(std::int16_t number) {
  std::array<std::uint8_t, 2> key{};
  std::memcpy(key.data(), &number, sizeof number);
  return key;
}

std::int16_t NumberIn(const std::array<std::uint8_t, 2>& key) {
  std::int16_t number = 0;
  std::memcpy(&number, key.data(), sizeof number);
  return number;
}

}  // namespace

// One key of one segment, a two-byte integer. Positions count from 1, so it covers the first two
// bytes of the record.
FileSpec ErrorFileSpec() {
  FileSpec spec;
  spec.keys = {{{1, 2, BTR_KEY_EXTENDED_TYPE, BTR_TYPE_INTEGER, 0}}};
  return spec;
}

// Lays out 16 bytes for the file, 16 for each key segment and then the collating sequence, if
// there is one. A file with a single one-segment key takes 32 bytes. The order and the zero gaps
// are the engine's format, so no field can be moved or dropped.
std::vector<std::uint8_t> CreateBuffer(const FileSpec& spec) {
  std::vector<std::uint8_t> buffer;
  Append16(buffer, spec.recordLength);
  Append16(buffer, spec.pageSize);
  // Counts keys, not segments; the segmented flag below tells where a key ends.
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
      // Every segment but the last of its key carries the flag. With three segments the first two
      // have it, and the third closes the key.
      Append16(buffer, static_cast<std::uint16_t>(segment.flags |
                                                  (s + 1 < key.size() ? BTR_KEY_SEGMENTED : 0)));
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

// Gives a block of 265 bytes: nine of header, whose name is padded with a space to eight
// characters, and the 256 of the table.
std::vector<std::uint8_t> CollatingSequence(const std::array<std::uint8_t, 256>& table) {
  constexpr std::array<std::uint8_t, 9> header{0xAC, 'T', 'E', 'S', 'T', 'A', 'C', 'S', ' '};
  std::vector<std::uint8_t> block(header.size() + table.size());
  std::copy(header.begin(), header.end(), block.begin());
  std::copy(table.begin(), table.end(), block.begin() + header.size());
  return block;
}

// The closing zero is part of the key, and callers count it in the length they pass.
std::vector<std::uint8_t> NameKey(const std::string& path) {
  std::vector<std::uint8_t> key(path.begin(), path.end());
  key.push_back(0);
  return key;
}

// The key length travels in one byte, so with its closing zero a path may have at most 254
// characters. The position block is dropped on return; use EngineFile to open the new file.
std::int16_t Create(const std::string& path, std::vector<std::uint8_t> buffer, std::int8_t mode) {
  std::array<std::uint8_t, BTR_POSITION_BLOCK_SIZE> block{};
  std::vector<std::uint8_t> key = NameKey(path);
  auto length = static_cast<std::uint16_t>(buffer.size());
  return BTRCALL(BTR_OP_CREATE, block.data(), buffer.data(), &length, key.data(),
                 static_cast<std::uint8_t>(key.size()), mode);
}

std::int16_t CreateErrorFile(const std::string& path) {
  return Create(path, CreateBuffer(ErrorFileSpec()));
}

// Starts from zeros, so whatever the name and text do not fill is zero. A name of 100 characters
// is cut to 80 and its length byte says 80; the text has no length byte and is cut at 900.
Record RecordOf(std::int16_t number, const std::string& name, const std::string& text) {
  Record record(ErrorRecordLength, 0);
  std::memcpy(record.data() + ErrorRecord::NumberOffset, &number, sizeof number);
  const std::size_t nameLength = std::min(name.size(), NameMaxLength);
  record[ErrorRecord::NameOffset] = static_cast<std::uint8_t>(nameLength);
  std::copy_n(name.begin(), nameLength, record.begin() + ErrorRecord::NameOffset + 1);
  std::copy_n(text.begin(), std::min(text.size(), TextMaxLength),
              record.begin() + ErrorRecord::TextOffset);
  return record;
}

std::string NameOf(std::span<const std::uint8_t> record) {
  // Returning here keeps the subtraction below from wrapping around when the record ends before
  // the name.
  if (record.size() <= ErrorRecord::NameOffset) return {};
  // The smallest of three limits wins, so a damaged length byte cannot read past the record: a
  // stored 200 with only 30 bytes left gives 30 characters.
  const std::size_t length = std::min({std::size_t{record[ErrorRecord::NameOffset]}, NameMaxLength,
                                       record.size() - ErrorRecord::NameOffset - 1});
  const auto start = record.begin() + ErrorRecord::NameOffset + 1;
  return std::string(start, start + static_cast<std::ptrdiff_t>(length));
}

EngineFile::~EngineFile() {
  if (open_) Close();
}

std::int16_t EngineFile::Open(const std::string& path, std::int8_t mode) {
  std::vector<std::uint8_t> key = NameKey(path);
  std::uint16_t length = 0;
  const std::int16_t status = BTRCALL(BTR_OP_OPEN, block_.data(), nullptr, &length, key.data(),
                                      static_cast<std::uint8_t>(key.size()), mode);
  // A failed second Open does not clear the flag, so a file opened earlier still gets closed by
  // the destructor.
  open_ = open_ || status == BTR_SUCCESS;
  return status;
}

std::int16_t EngineFile::Close() {
  std::uint16_t length = 0;
  const std::int16_t status = BTRCALL(BTR_OP_CLOSE, block_.data(), nullptr, &length, nullptr, 0, 0);
  // When closing fails the flag stays set, and the destructor tries once more.
  if (status == BTR_SUCCESS) open_ = false;
  return status;
}

// dataLength goes in as the size of data and comes back as the length the engine set, so callers
// set it before every call.
std::int16_t EngineFile::Call(std::uint16_t operation, std::span<std::uint8_t> data,
                              std::uint16_t& dataLength, std::span<std::uint8_t> key,
                              std::int8_t keyNumber) {
  return BTRCALL(operation, block_.data(), data.data(), &dataLength, key.data(),
                 static_cast<std::uint8_t>(key.size()), keyNumber);
}

std::int16_t EngineFile::Insert(std::int16_t number, const std::string& name,
                                std::int8_t keyNumber) {
  return InsertRecord(RecordOf(number, name), keyNumber);
}

std::int16_t EngineFile::Update(std::int16_t number, const std::string& name,
                                std::int8_t keyNumber) {
  return UpdateRecord(RecordOf(number, name), keyNumber);
}

// The record is taken by value because the engine gets a writable pointer; the caller's bytes stay
// as they were. The key buffer has room for the two-byte key only.
std::int16_t EngineFile::InsertRecord(Record record, std::int8_t keyNumber) {
  std::array<std::uint8_t, 2> key{};
  auto length = static_cast<std::uint16_t>(record.size());
  return Call(BTR_OP_INSERT, record, length, key, keyNumber);
}

// Changes the current record, so a successful Get or Read on this object has to come first. The
// same holds for Delete.
std::int16_t EngineFile::UpdateRecord(Record record, std::int8_t keyNumber) {
  std::array<std::uint8_t, 2> key{};
  auto length = static_cast<std::uint16_t>(record.size());
  return Call(BTR_OP_UPDATE, record, length, key, keyNumber);
}

std::int16_t EngineFile::Delete() {
  std::uint16_t length = 0;
  return Call(BTR_OP_DELETE, {}, length, {});
}

std::int16_t EngineFile::Get(std::uint16_t operation, std::int16_t& number, std::string* name,
                             std::int8_t keyNumber) {
  Record record;
  const std::int16_t status = Read(operation, number, record, keyNumber);
  if (name != nullptr) {
    // As a buffer of a whole record would hold it: zeros past the bytes read.
    record.resize(ErrorRecordLength, 0);
    *name = NameOf(record);
  }
  return status;
}

// number goes in as the key to look for and comes back as the key buffer the engine left, also
// when the call fails.
std::int16_t EngineFile::Read(std::uint16_t operation, std::int16_t& number, Record& record,
                              std::int8_t keyNumber) {
  record.assign(ErrorRecordLength, 0);
  std::array<std::uint8_t, 2> key = KeyOf(number);
  std::uint16_t length = ErrorRecordLength;
  const std::int16_t status = Call(operation, record, length, key, keyNumber);
  number = NumberIn(key);
  // Cuts the record to the length the engine gave, but never beyond the buffer it was read into.
  record.resize(std::min<std::size_t>(length, ErrorRecordLength));
  return status;
}

std::int16_t EngineFile::ForEachRecord(
    const std::function<bool(std::span<const std::uint8_t>)>& visit) {
  Record record;
  std::int16_t number = 0;
  // number is carried from one round to the next, since Get Next expects the key buffer left by
  // the call before. Reaching the end returns the engine's status, 9 for end of file, while 0
  // means that visit stopped the walk.
  for (std::uint16_t operation = BTR_OP_GET_FIRST;; operation = BTR_OP_GET_NEXT) {
    const std::int16_t status = Read(operation, number, record);
    if (status != BTR_SUCCESS) return status;
    if (!visit(record)) return BTR_SUCCESS;
  }
}

std::int16_t EngineFile::Stat(std::vector<std::uint8_t>& statistics) {
  statistics.assign(BTR_SPEC_BUFFER_SIZE, 0);
  std::array<std::uint8_t, 128> scratch{};
  std::uint16_t length = BTR_SPEC_BUFFER_SIZE;
  const std::int16_t status = Call(BTR_OP_STAT, statistics, length, scratch);
  // Keeps only the bytes the engine says it filled, so the vector's size tells how much was
  // answered.
  statistics.resize(length);
  return status;
}

// A transaction belongs to no single file, so it gets a block of its own and leaves the position
// of an open file alone.
std::int16_t EngineFile::TransactionCall(std::uint16_t operation, std::int8_t keyNumber) {
  std::array<std::uint8_t, BTR_POSITION_BLOCK_SIZE> block{};
  std::uint16_t length = 0;
  return BTRCALL(operation, block.data(), nullptr, &length, nullptr, 0, keyNumber);
}

}  // namespace testsupport
