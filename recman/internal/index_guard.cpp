/*
 * Lets the process outlive a SIGBUS in a mapped region: the signal handler finds the region in a
 * fixed table, maps zeros over it and sets its guard's flag. Watch installs the handler on first
 * use and files a region's bounds; Forget, which the destructor also runs, takes them out. Guards
 * change the table under one mutex, while the handler reads it through atomics.
 */
#include "internal/index_guard.h"

#include <signal.h>
#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <new>

namespace recman {
namespace {

// What the handler reads: lock-free, so that it may run at any moment.
struct Slot {
  // Zero marks a free slot. It is stored last when a slot is filled, so a handler that loads it
  // also sees the end and flag stored before.
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<std::atomic<bool>*> lost{nullptr};
};

constexpr std::size_t SlotCount = 1024;
constinit std::array<Slot, SlotCount> slots{};
constinit std::mutex slotsMutex;  // between guards; the handler takes none
struct sigaction previous {};

void Handle(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
    const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
    // The end is exclusive: for start 0x7000 and size 0x1000, 0x7fff matches and 0x8000 does not.
    if (start == 0 || address < start || address >= end) continue;
    std::atomic<bool>* lost = slot.lost.load(std::memory_order_acquire);
    // The access is made again, on zeros of this process's own.
    void* replaced = mmap(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE,
                          MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // The whole region now reads as zeros, not just the page that faulted; the flag is how its
    // guard learns of it.
    if (replaced != MAP_FAILED && lost != nullptr) {
      lost->store(true, std::memory_order_release);
      return;
    }
    break;
  }
  // A fault outside the watched regions, or one that could not be remapped, goes to the earlier
  // handler; SA_SIGINFO tells which signature it has.
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
    return;
  }
  // As if there had been no handler: the access faults again, to its end.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
}

void Install() {
  struct sigaction action {};
  action.sa_sigaction = Handle;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previous);
}

}  // namespace

IndexGuard::~IndexGuard() {
  Forget();
}

void IndexGuard::Watch(void volatile* region, int size) {
  if (region == nullptr || size <= 0) return;
  static std::once_flag installed;
  std::call_once(installed, Install);
  std::lock_guard lock(slotsMutex);
  const auto start = reinterpret_cast<std::uintptr_t>(region);
  for (const int n : slots_) {
    // A repeated call for the same start keeps the first entry and its size.
    if (slots[static_cast<std::size_t>(n)].start.load(std::memory_order_relaxed) == start) return;
  }
  for (std::size_t n = 0; n < SlotCount; ++n) {
    Slot& slot = slots[n];
    if (slot.start.load(std::memory_order_relaxed) != 0) continue;
    slot.lost.store(&lost_, std::memory_order_relaxed);
    slot.end.store(start + static_cast<std::uintptr_t>(size), std::memory_order_relaxed);
    slot.start.store(start, std::memory_order_release);
    // Slots are few and rarely full; beyond them a region goes unwatched.
    try {
      slots_.push_back(static_cast<int>(n));
    } catch (const std::bad_alloc&) {
      // Forget finds slots only through slots_, so one that could not be listed there is freed at
      // once.
      slot.start.store(0, std::memory_order_release);
    }
    return;
  }
}

void IndexGuard::Forget() {
  std::lock_guard lock(slotsMutex);
  for (const int n : slots_) {
    Slot& slot = slots[static_cast<std::size_t>(n)];
    slot.start.store(0, std::memory_order_release);
    slot.lost.store(nullptr, std::memory_order_release);
  }
  slots_.clear();
}

}  // namespace recman
