/*
 * Hands out position blocks that act as tickets: Add stores a handle in a slot and writes the
 * block, Find turns the block back into the handle, and Remove frees the slot for reuse. One mutex
 * guards the slots, the free list and the generation counter.
 */
#include "internal/handle_table.h"

#include "recman/btrcall.h"

#include <cstring>
#include <random>

namespace recman {
namespace {

constexpr std::uint32_t Magic = 0x42504D52;  // "RMPB"

std::uint64_t Mix(std::uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

std::uint64_t RandomWord() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

}  // namespace

HandleTable::HandleTable() : nextGeneration_(RandomWord() >> 16), secret_(RandomWord()) {}

std::uint64_t HandleTable::Check(std::uint32_t slot, std::uint64_t generation) const {
  return Mix(secret_ ^ Mix(generation ^ (std::uint64_t{slot} << 40)));
}

void HandleTable::Add(std::shared_ptr<Handle> handle, void* positionBlock) {
  std::lock_guard lock(mutex_);
  std::uint32_t slot = 0;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  // Each Add takes a new generation, so reusing a slot does not revive old blocks: a block with
  // generation 7 fails once its slot holds 9.
  const std::uint64_t generation = ++nextGeneration_;
  slots_[slot] = {generation, std::move(handle)};
  const Image image{Magic, slot, generation, Check(slot, generation)};
  // The image fills only the first 24 bytes, and the rest stay zero. memcpy is used because the
  // caller's block need not be aligned.
  std::memset(positionBlock, 0, BTR_POSITION_BLOCK_SIZE);
  std::memcpy(positionBlock, &image, sizeof image);
}

// The caller must hold mutex_. slot is set only on a match.
bool HandleTable::Matches(const void* positionBlock, std::uint32_t& slot) const {
  Image image{};
  std::memcpy(&image, positionBlock, sizeof image);
  if (image.magic != Magic || image.slot >= slots_.size()) return false;
  const Slot& entry = slots_[image.slot];
  if (!entry.handle || entry.generation != image.generation ||
      image.check != Check(image.slot, image.generation))
    return false;
  slot = image.slot;
  return true;
}

std::shared_ptr<Handle> HandleTable::Find(const void* positionBlock) const {
  if (positionBlock == nullptr) return nullptr;
  std::lock_guard lock(mutex_);
  std::uint32_t slot = 0;
  // The shared pointer is copied under the lock, so the handle outlives a Remove on another
  // thread.
  return Matches(positionBlock, slot) ? slots_[slot].handle : nullptr;
}

void HandleTable::Remove(void* positionBlock) {
  std::lock_guard lock(mutex_);
  std::uint32_t slot = 0;
  // Only a matching block frees its slot, so a second Remove cannot put the slot on the free list
  // twice.
  if (Matches(positionBlock, slot)) {
    slots_[slot] = {};
    free_.push_back(slot);
  }
  std::memset(positionBlock, 0, BTR_POSITION_BLOCK_SIZE);
}

}  // namespace recman
