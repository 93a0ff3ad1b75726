// The record operations of Engine: writes and reads on an open handle.
#include <algorithm>

#include "internal/engine.h"
#include "internal/key_encoding.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

bool CanWrite(const Handle& handle) {
  return handle.mode != OpenMode::ReadOnly && !handle.file->store->ReadOnly();
}

// The key the caller names, 6 when there is none; a file without keys takes
// any number, as it positions on no key.
std::int16_t KeyPath(const FileDefinition& definition, const CallBuffers& buffers,
                     std::size_t& key) {
  if (definition.keys.empty()) return BTR_SUCCESS;
  if (buffers.keyNumber < 0 ||
      static_cast<std::size_t>(buffers.keyNumber) >= definition.keys.size())
    return BTR_INVALID_KEY_NUMBER;
  key = static_cast<std::size_t>(buffers.keyNumber);
  if (buffers.Key().size() < definition.keys[key].length) return BTR_KEY_BUFFER_TOO_SHORT;
  return BTR_SUCCESS;
}

// A fixed-length file takes exactly its record length; a variable-length one
// its fixed part and up to 16,384 bytes in all.
std::int16_t RecordFromCaller(const FileDefinition& definition, const CallBuffers& buffers,
                              std::span<const std::uint8_t>& record) {
  const auto given = buffers.Data();
  if (given.size() < definition.recordLength) return BTR_DATA_BUFFER_TOO_SHORT;
  if (!definition.VariableLength()) {
    record = given.first(definition.recordLength);
    return BTR_SUCCESS;
  }
  if (given.size() > BTR_MAX_VARIABLE_RECORD_LENGTH) return BTR_DATA_BUFFER_TOO_SHORT;
  record = given;
  return BTR_SUCCESS;
}

// What an insert or update checks before it touches the file, in the order
// its statuses take precedence: the key path, the record's length, the right
// to write.
std::int16_t CheckWrite(const Handle& handle, const CallBuffers& buffers, std::size_t& key,
                        std::span<const std::uint8_t>& record) {
  const FileDefinition& definition = handle.file->store->Definition();
  if (const std::int16_t status = KeyPath(definition, buffers, key); status != BTR_SUCCESS)
    return status;
  if (const std::int16_t status = RecordFromCaller(definition, buffers, record);
      status != BTR_SUCCESS)
    return status;
  return CanWrite(handle) ? BTR_SUCCESS : BTR_ACCESS_DENIED;
}

// After a write: the record is current, and positioned on the key path when
// its key there is not null. The key buffer gets the key's value.
void PositionAfterWrite(Handle& handle, std::size_t key, std::int64_t id,
                        std::span<const std::uint8_t> record, const CallBuffers& buffers) {
  const FileDefinition& definition = handle.file->store->Definition();
  Position& position = handle.position;
  position.established = false;
  position.onPath = false;
  position.keyPath = 0;
  position.key.clear();
  position.hasRecord = true;
  position.id = id;
  position.data.assign(record.begin(), record.end());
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
  if (const std::int16_t status = CheckWrite(handle, buffers, key, record); status != BTR_SUCCESS)
    return status;
  std::int64_t id = 0;
  if (const std::int16_t status = handle.file->store->Insert(record, id); status != BTR_SUCCESS)
    return status;
  PositionAfterWrite(handle, key, id, record, buffers);
  return BTR_SUCCESS;
}

std::int16_t Engine::Update(Handle& handle, const CallBuffers& buffers) {
  if (!handle.position.hasRecord) return BTR_INVALID_POSITIONING;
  std::size_t key = 0;
  std::span<const std::uint8_t> record;
  if (const std::int16_t status = CheckWrite(handle, buffers, key, record); status != BTR_SUCCESS)
    return status;
  const std::int64_t id = handle.position.id;
  const std::int16_t status = handle.file->store->Update(id, record, handle.position.data);
  if (status == BTR_RECORD_CHANGED) handle.position.hasRecord = false;
  if (status != BTR_SUCCESS) return status;
  PositionAfterWrite(handle, key, id, record, buffers);
  return BTR_SUCCESS;
}

std::int16_t Engine::Delete(Handle& handle) {
  if (!handle.position.hasRecord) return BTR_INVALID_POSITIONING;
  if (!CanWrite(handle)) return BTR_ACCESS_DENIED;
  const std::int16_t status = handle.file->store->Delete(handle.position.id, handle.position.data);
  // Next and previous still go on from where the record was.
  if (status == BTR_SUCCESS || status == BTR_RECORD_CHANGED) handle.position.hasRecord = false;
  return status;
}

std::int16_t Engine::Read(Handle& handle, std::uint16_t operation, bool keyOnly,
                          const CallBuffers& buffers) {
  RecordStore& store = *handle.file->store;
  const FileDefinition& definition = store.Definition();
  if (definition.keys.empty()) return BTR_INVALID_KEY_NUMBER;
  std::size_t key = 0;
  if (const std::int16_t status = KeyPath(definition, buffers, key); status != BTR_SUCCESS)
    return status;
  const KeyDefinition& path = definition.keys[key];
  Position& position = handle.position;

  Seek seek = Seek::Equal;
  std::span<const std::uint8_t> encoded;
  switch (operation) {
    case BTR_OP_GET_NEXT:
    case BTR_OP_GET_PREVIOUS:
      if (!position.established) return BTR_INVALID_POSITIONING;
      if (position.keyPath != key) return BTR_DIFFERENT_KEY_NUMBER;
      if (!position.onPath) return BTR_INVALID_POSITIONING;
      seek = operation == BTR_OP_GET_NEXT ? Seek::After : Seek::Before;
      encoded = position.key;
      break;
    case BTR_OP_GET_FIRST:
      seek = Seek::First;
      break;
    case BTR_OP_GET_LAST:
      seek = Seek::Last;
      break;
    default: {
      const auto value = buffers.Key().first(path.length);
      if (operation == BTR_OP_GET_EQUAL) {
        // Records with a null key are not on the path: nothing equals it.
        if (IsNullKey(path, value)) return BTR_KEY_NOT_FOUND;
        seek = Seek::Equal;
      } else {
        seek = operation == BTR_OP_GET_GREATER            ? Seek::Greater
               : operation == BTR_OP_GET_GREATER_OR_EQUAL ? Seek::GreaterOrEqual
               : operation == BTR_OP_GET_LESS             ? Seek::Less
                                                          : Seek::LessOrEqual;
      }
      EncodeKeyValue(path, definition.collatingTable, value, handle.searched);
      encoded = handle.searched;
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
      status != BTR_SUCCESS)
    return status;
  if (!found) return operation == BTR_OP_GET_EQUAL ? BTR_KEY_NOT_FOUND : BTR_END_OF_FILE;

  const std::int16_t result = keyOnly ? BTR_SUCCESS : buffers.CopyOut(row.data);
  if (!fromIndex)
    KeyValueFromRecord(path, row.data, handle.scratch);
  else if (!DecodeKeyValue(path, row.key, handle.scratch))
    return BTR_IO_ERROR;  // an index value of another length: a damaged index
  std::copy(handle.scratch.begin(), handle.scratch.end(), buffers.Key().begin());
  position.established = true;
  position.hasRecord = !keyOnly;
  position.onPath = true;
  position.keyPath = key;
  position.id = row.id;
  position.key.swap(row.key);
  // Swapped, not copied: reads pay nothing for the check of a later write.
  if (!keyOnly) position.data.swap(row.data);
  return result;
}

}  // namespace recman
