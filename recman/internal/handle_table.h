// Position blocks and the handles behind them.
//
// A caller's 128-byte position block holds only a slot number, a generation
// and a check value keyed with a secret of this process; the handle itself
// lives in the table. A block that is zeroed, closed, copied from a closed
// one or made up matches no entry and is refused; nothing taken from a block
// is ever used as a pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "internal/open_files.h"
#include "internal/record_store.h"

namespace recman {

struct Position {
  bool established = false;  // a key path and a key value to go on from
  bool hasRecord = false;    // a current record for update and delete
  bool onPath = false;       // the current record is in the key path's index
  std::size_t keyPath = 0;
  std::vector<std::uint8_t> key;  // the index value, encoded
  std::int64_t id = 0;
  // The current record as this handle last read or wrote it: an update or
  // delete goes through only while the file still holds these bytes.
  std::vector<std::uint8_t> data;
};

struct Handle {
  std::mutex mutex;  // one operation at a time on a block
  std::shared_ptr<OpenFile> file;
  OpenMode mode = OpenMode::Normal;
  Position position;
  bool closed = false;
  Row row;  // scratch for reads, kept for its capacity
  std::vector<std::uint8_t> scratch;
  std::vector<std::uint8_t> searched;  // the encoded key a read looks for
};

class HandleTable {
 public:
  HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // Files the handle and writes its block.
  void Add(std::shared_ptr<Handle> handle, void* positionBlock);
  // The handle a block stands for, or none.
  std::shared_ptr<Handle> Find(const void* positionBlock) const;
  // Forgets the block's handle and clears the block.
  void Remove(void* positionBlock);

 private:
  struct Image {
    std::uint32_t magic;
    std::uint32_t slot;
    std::uint64_t generation;
    std::uint64_t check;
  };
  struct Slot {
    std::uint64_t generation = 0;
    std::shared_ptr<Handle> handle;
  };

  std::uint64_t Check(std::uint32_t slot, std::uint64_t generation) const;
  bool Matches(const void* positionBlock, std::uint32_t& slot) const;

  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::uint64_t nextGeneration_;
  std::uint64_t secret_;
};

}  // namespace recman
