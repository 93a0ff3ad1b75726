// The engine behind BTRCALL: one per process, holding the position blocks'
// handles, the open files and the process transaction.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "internal/handle_table.h"
#include "internal/open_files.h"
#include "internal/process_transaction.h"

namespace recman {

// The caller's buffers, read and written only within the lengths given.
struct CallBuffers {
  void* positionBlock = nullptr;
  void* data = nullptr;
  std::uint16_t* dataLength = nullptr;
  void* key = nullptr;
  std::uint8_t keyLength = 0;
  std::int8_t keyNumber = 0;

  std::span<std::uint8_t> Data() const;
  std::span<std::uint8_t> Key() const;
  // Copies bytes into the data buffer as far as it has room and sets the
  // data length; BTR_DATA_BUFFER_TOO_SHORT when they were cut short.
  std::int16_t CopyOut(std::span<const std::uint8_t> bytes) const;
};

class Engine {
 public:
  // The engine of this process. A child made by fork gets a fresh one and
  // never touches the connections it inherited.
  static Engine& Instance();

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  std::int16_t Call(std::uint16_t operation, const CallBuffers& buffers);
  // Opens path read-only as operation 0 would and checks its storage. 0 when
  // sound, 19 with the problems when not, or the open's status.
  std::int16_t Verify(const std::string& path, std::vector<std::string>& problems);
  // The change count of the file open in positionBlock (RecmanChangeCount).
  std::int16_t ChangeCount(const void* positionBlock, std::uint64_t& count);

 private:
  std::int16_t Open(const CallBuffers& buffers);
  std::int16_t Close(const CallBuffers& buffers);
  std::int16_t Create(const CallBuffers& buffers);
  std::int16_t Version(const CallBuffers& buffers);
  std::int16_t OnHandle(std::uint16_t operation, const CallBuffers& buffers);

  std::int16_t Insert(Handle& handle, const CallBuffers& buffers);
  std::int16_t Update(Handle& handle, const CallBuffers& buffers);
  std::int16_t Delete(Handle& handle);
  std::int16_t Read(Handle& handle, std::uint16_t operation, bool keyOnly,
                    const CallBuffers& buffers);
  std::int16_t Stat(Handle& handle, const CallBuffers& buffers);

  // Destroyed last to first: handles, then the transaction, then the files.
  OpenFiles files_;
  ProcessTransaction transaction_{files_};
  HandleTable handles_;
};

}  // namespace recman
