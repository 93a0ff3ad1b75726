/*
 * Wraps BTRCALL so that the position block filled by the open goes along with every later call on
 * the same handle. The constructor opens the file and keeps the status, and DeleteNumber and
 * RecordCount work through Call. A failed open is only recorded, so check OpenStatus() before
 * using the handle.
 */
#include "engine_calls.h"

#include <vector>

#include "recman/btrcall.h"

namespace bench {
namespace {

std::vector<std::uint8_t> ZeroEnded(const std::string& path) {
  std::vector<std::uint8_t> name(path.begin(), path.end());
  name.push_back(0);
  return name;
}

}  // namespace

EngineHandle::EngineHandle(const std::string& path) {
  std::vector<std::uint8_t> name = ZeroEnded(path);
  std::uint16_t length = 0;
  openStatus_ = BTRCALL(BTR_OP_OPEN, block_.data(), nullptr, &length, name.data(),
                        static_cast<std::uint8_t>(name.size()), 0);
}

EngineHandle::~EngineHandle() {
  std::uint16_t length = 0;
  // Only a block whose open succeeded is closed.
  if (openStatus_ == 0) BTRCALL(BTR_OP_CLOSE, block_.data(), nullptr, &length, nullptr, 0, 0);
}

std::int16_t EngineHandle::Call(std::uint16_t operation, void* data, std::uint16_t& length,
                                void* key, std::uint8_t keyLength) {
  return BTRCALL(operation, block_.data(), data, &length, key, keyLength, 0);
}

std::int16_t EngineHandle::DeleteNumber(std::int16_t number) {
  std::int16_t key = number;
  // A whole read: key-only reads leave no current record to delete.
  std::array<std::uint8_t, 984> record{};
  auto length = static_cast<std::uint16_t>(record.size());
  if (const std::int16_t status = Call(BTR_OP_GET_EQUAL, record.data(), length, &key, 2);
      status != 0)
    return status;
  // Delete acts on the position the read left in block_, so no other call on this handle may come
  // between.
  return Call(BTR_OP_DELETE, nullptr, length, nullptr, 0);
}

long EngineHandle::RecordCount() {
  std::array<std::uint8_t, 665> statistics{};
  auto length = static_cast<std::uint16_t>(statistics.size());
  if (Call(BTR_OP_STAT, statistics.data(), length, nullptr, 0) != 0) return -1;
  // The count is little-endian at offset 6: bytes 00 00 01 00 give 65536. The top byte is made
  // unsigned before its shift, to stay clear of int's sign bit.
  return static_cast<long>(statistics[6] | statistics[7] << 8 | statistics[8] << 16 |
                           static_cast<std::uint32_t>(statistics[9]) << 24);
}

std::int16_t CallWithoutFile(std::uint16_t operation, void* data, std::uint16_t length, void* key,
                             std::uint8_t keyLength, std::int8_t keyNumber) {
  std::array<std::uint8_t, 128> block{};
  // length is this function's own copy, so the caller never sees the length handed back.
  return BTRCALL(operation, block.data(), data, &length, key, keyLength, keyNumber);
}

}  // namespace bench
