// The record operations of Engine: writes and reads on an open handle.
#include <algorithm>

#include "recman/internal/engine.h"
#include "recman/internal/key_encoding.h"
#include "recman/internal/status_codes.h"

namespace recman {
namespace {

bool CanWrite(const Handle& handle) {
  return handle.mode != OpenMode::ReadOnly && !handle.file->store->ReadOnly();
}

// The key the caller names, 6 when there is none; a file without keys takes
// any number, as it positions on no key.
std::int16_t KeyPath(const FileDefinition& definition, const CallBuffers& buffers,
                     std::size_t& key) {
  if (definition.keys.empty()) return status::Success;
  if (buffers.keyNumber < 0 ||
      static_cast<std::size_t>(buffers.keyNumber) >= definition.keys.size())
    return status::InvalidKeyNumber;
  key = static_cast<std::size_t>(buffers.keyNumber);
  if (buffers.Key().size() < definition.keys[key].length) return status::KeyBufferTooShort;
  return status::Success;
}

// A fixed-length file takes exactly its record length; a variable-length one
// its fixed part and up to 16,384 bytes in all.
std::int16_t RecordFromCaller(const FileDefinition& definition, const CallBuffers& buffers,
                              std::span<const std::uint8_t>& record) {
  const auto given = buffers.Data();
  if (given.size() < definition.recordLength) return status::DataBufferTooShort;
  if (!definition.VariableLength()) {
    record = given.first(definition.recordLength);
    return status::Success;
  }
  if (given.size() > FileDefinition::MaxVariableRecordLength) return status::DataBufferTooShort;
  record = given;
  return status::Success;
}

// What an insert or update checks before it touches the file, in the order
// its statuses take precedence: the key path, the record's length, the right
// to write.
std::int16_t CheckWrite(const Handle& handle, const CallBuffers& buffers, std::size_t& key,
                        std::span<const std::uint8_t>& record) {
  const FileDefinition& definition = handle.file->store->Definition();
  if (const std::int16_t status = KeyPath(definition, buffers, key); status != status::Success)
    return status;
  if (const std::int16_t status = RecordFromCaller(definition, buffers, record);
      status != status::Success)
    return status;
  return CanWrite(handle) ? status::Success : status::AccessDenied;
}

// After a write: the record is current, and positioned on the key path when
// its key there is not null. The key buffer gets the key's value.
void PositionAfterWrite(Handle& handle, std::size_t key, std::int64_t id,
                        std::span<const std::uint8_t> record, const CallBuffers& buffers) {
  const FileDefinition& definition = handle.file->store->Definition();
  Position& position = handle.position;
  position = {};
  position.hasRecord = true;
  position.id = id;
  if (definition.keys.empty()) return;
  const KeyDefinition& path = definition.keys[key];
  KeyValueFromRecord(path, record, handle.scratch);
  std::copy(handle.scratch.begin(), handle.scratch.end(), buffers.Key().begin());
  auto encoded = EncodeKey(path, definition.collatingTable, handle.scratch);
  position.established = true;
  position.keyPath = key;
  position.onPath = encoded.has_value();
  if (encoded) position.key = std::move(*encoded);
}

}  // namespace

std::int16_t Engine::Insert(Handle& handle, const CallBuffers& buffers) {
  std::size_t key = 0;
  std::span<const std::uint8_t> record;
  if (const std::int16_t status = CheckWrite(handle, buffers, key, record);
      status != status::Success)
    return status;
  std::int64_t id = 0;
  if (const std::int16_t status = handle.file->store->Insert(record, id); status != status::Success)
    return status;
  PositionAfterWrite(handle, key, id, record, buffers);
  return status::Success;
}

std::int16_t Engine::Update(Handle& handle, const CallBuffers& buffers) {
  if (!handle.position.hasRecord) return status::InvalidPositioning;
  std::size_t key = 0;
  std::span<const std::uint8_t> record;
  if (const std::int16_t status = CheckWrite(handle, buffers, key, record);
      status != status::Success)
    return status;
  const std::int64_t id = handle.position.id;
  const std::int16_t status = handle.file->store->Update(id, record);
  if (status == status::RecordChanged) handle.position.hasRecord = false;
  if (status != status::Success) return status;
  PositionAfterWrite(handle, key, id, record, buffers);
  return status::Success;
}

std::int16_t Engine::Delete(Handle& handle) {
  if (!handle.position.hasRecord) return status::InvalidPositioning;
  if (!CanWrite(handle)) return status::AccessDenied;
  const std::int16_t status = handle.file->store->Delete(handle.position.id);
  // Next and previous still go on from where the record was.
  if (status == status::Success || status == status::RecordChanged)
    handle.position.hasRecord = false;
  return status;
}

std::int16_t Engine::Read(Handle& handle, std::uint16_t operation, bool keyOnly,
                          const CallBuffers& buffers) {
  RecordStore& store = *handle.file->store;
  const FileDefinition& definition = store.Definition();
  if (definition.keys.empty()) return status::InvalidKeyNumber;
  std::size_t key = 0;
  if (const std::int16_t status = KeyPath(definition, buffers, key); status != status::Success)
    return status;
  const KeyDefinition& path = definition.keys[key];
  Position& position = handle.position;

  Seek seek = Seek::Equal;
  std::vector<std::uint8_t> searched;
  std::span<const std::uint8_t> encoded;
  switch (operation) {
    case opcode::GetNext:
    case opcode::GetPrevious:
      if (!position.established) return status::InvalidPositioning;
      if (position.keyPath != key) return status::DifferentKeyNumber;
      if (!position.onPath) return status::InvalidPositioning;
      seek = operation == opcode::GetNext ? Seek::After : Seek::Before;
      encoded = position.key;
      break;
    case opcode::GetFirst:
      seek = Seek::First;
      break;
    case opcode::GetLast:
      seek = Seek::Last;
      break;
    default: {
      const auto value = buffers.Key().first(path.length);
      if (operation == opcode::GetEqual) {
        // Records with a null key are not on the path: nothing equals it.
        if (IsNullKey(path, value)) return status::KeyNotFound;
        seek = Seek::Equal;
      } else {
        seek = operation == opcode::GetGreater          ? Seek::Greater
               : operation == opcode::GetGreaterOrEqual ? Seek::GreaterOrEqual
               : operation == opcode::GetLess           ? Seek::Less
                                                        : Seek::LessOrEqual;
      }
      searched = EncodeKeyValue(path, definition.collatingTable, value);
      encoded = searched;
      break;
    }
  }

  // A key-only read of a key that its index value gives back whole reads the
  // index alone, not the record.
  const bool fromIndex = keyOnly && KeyValueDecodable(path);
  Row& row = handle.row;
  bool found = false;
  if (const std::int16_t status =
          store.Find(seek, key, encoded, position.id, row, found, !fromIndex);
      status != status::Success)
    return status;
  if (!found) return operation == opcode::GetEqual ? status::KeyNotFound : status::EndOfFile;

  std::int16_t result = status::Success;
  if (!keyOnly) {
    const auto room = buffers.Data();
    const std::size_t count = std::min(room.size(), row.data.size());
    std::copy_n(row.data.begin(), count, room.begin());
    buffers.SetDataLength(count);
    if (count < row.data.size()) result = status::DataBufferTooShort;
  }
  if (!fromIndex)
    KeyValueFromRecord(path, row.data, handle.scratch);
  else if (!DecodeKeyValue(path, row.key, handle.scratch))
    return status::IoError;  // an index value of another length: a damaged index
  std::copy(handle.scratch.begin(), handle.scratch.end(), buffers.Key().begin());
  position.established = true;
  position.hasRecord = !keyOnly;
  position.onPath = true;
  position.keyPath = key;
  position.id = row.id;
  position.key.swap(row.key);
  return result;
}

}  // namespace recman
