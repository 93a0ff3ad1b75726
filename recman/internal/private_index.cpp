#include "internal/private_index.h"

#include <atomic>
#include <memory>
#include <new>

namespace recman {

int PrivateIndex::Map(int region, int size, void volatile** memory) {
  *memory = nullptr;
  if (region < 0 || size <= 0 || (size_ != 0 && size != size_)) return SQLITE_IOERR_SHMMAP;
  size_ = size;
  const auto index = static_cast<std::size_t>(region);
  // Nothing may unwind into SQLite.
  try {
    if (index >= regions_.size()) regions_.resize(index + 1);
    // Whether SQLite asks to extend or not: a region no one else can have
    // made is made here, empty.
    if (!regions_[index])
      regions_[index] = std::make_unique<unsigned char[]>(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  *memory = regions_[index].get();
  return SQLITE_OK;
}

void PrivateIndex::Barrier() const {
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

int PrivateIndex::Unmap() {
  regions_.clear();
  size_ = 0;
  return SQLITE_OK;
}

}  // namespace recman
