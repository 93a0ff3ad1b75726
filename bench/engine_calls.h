// BTRCALL as the benchmarks use it: a position block that opens on
// construction and closes on destruction, and one-line calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "recman/btrcall.h"

namespace bench {

class EngineHandle {
 public:
  explicit EngineHandle(const std::string& path);
  ~EngineHandle();
  EngineHandle(const EngineHandle&) = delete;
  EngineHandle& operator=(const EngineHandle&) = delete;

  std::int16_t OpenStatus() const { return openStatus_; }
  // One call on this block with key number 0; length is in and out.
  std::int16_t Call(std::uint16_t operation, void* data, std::uint16_t& length, void* key,
                    std::uint8_t keyLength);
  // The record whose 16-bit key is number goes; 0 or the failing status.
  std::int16_t DeleteNumber(std::int16_t number);
  // The file's record count from its statistics; -1 when Stat fails.
  long RecordCount();

 private:
  std::array<std::uint8_t, 128> block_{};
  std::int16_t openStatus_;
};

// Calls without a position block: transactions and creation.
std::int16_t CallWithoutFile(std::uint16_t operation, void* data, std::uint16_t length, void* key,
                             std::uint8_t keyLength, std::int8_t keyNumber);

}  // namespace bench
