/*
 * Takes an operation number and the caller's buffers, does the work on the open file they name,
 * and hands back a status code. Opening ties a handle to the caller's position block; later record
 * operations find the handle by that block, lock the handle and then its file, join the running
 * transaction and only then touch the store. Closing marks the handle closed under its own lock,
 * so a call still waiting for it backs out. The engine is reached through a process-wide holder
 * that replaces it in a forked child.
 */
#include "internal/engine.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "internal/file_creation.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

// What operation 26 reports: this engine's own version, revision and mark.
constexpr std::array<std::uint8_t, 5> VersionInfo{1, 0, 0, 0, 'V'};

// The engine of the process, made anew in a child made by fork. Every call
// asks for it, so the fast way is one load of a flag: the fork is noticed by
// pthread_atfork, not by asking for the process id on each call. (A child
// made by a raw clone or by _Fork runs no fork handlers; such a child must
// not call the engine before an exec.)
class EngineHolder {
 public:
  EngineHolder() : engine_(std::make_unique<Engine>()) {
    // Set before the handlers are registered: they are plain functions without an argument and
    // find the holder only through this pointer.
    current_ = this;
    pthread_atfork(Prepare, Parent, Child);
  }

  ~EngineHolder() {
    // In a child made by fork the engine's connections are the parent's:
    // closing them could checkpoint or delete files under the parent.
    if (forked_.load(std::memory_order_acquire)) static_cast<void>(engine_.release());
  }

  // Checks the flag twice. Threads of a forked child may both see it set, but the lock lets one of
  // them build the new engine, and the next finds the flag cleared and uses that one.
  Engine& Get() {
    if (!forked_.load(std::memory_order_acquire)) [[likely]]
      return *engine_;
    std::lock_guard lock(mutex_);
    if (forked_.load(std::memory_order_relaxed)) {
      // Given up rather than destroyed, for the reason the destructor gives.
      static_cast<void>(engine_.release());
      engine_ = std::make_unique<Engine>();
      // Cleared last, with release order: a thread that reads false without the lock must also see
      // the new engine_.
      forked_.store(false, std::memory_order_release);
    }
    return *engine_;
  }

 private:
  // The lock is held across the fork, so that the child's copy of it is
  // free whatever another thread was doing.
  static void Prepare() { current_->mutex_.lock(); }
  static void Parent() { current_->mutex_.unlock(); }
  // Only marks the fork; the new engine is built by the child's next Get, outside the fork
  // handler.
  static void Child() {
    current_->forked_.store(true, std::memory_order_release);
    current_->mutex_.unlock();
  }

  static inline EngineHolder* current_ = nullptr;
  std::mutex mutex_;
  std::atomic<bool> forked_{false};
  std::unique_ptr<Engine> engine_;
};

// The name must end with a zero byte inside keyLength. The bytes "a.db" and a zero with a length
// of 5 give "a.db"; with a length of 4 no zero is found and the name is refused. A null key or a
// leading zero is refused too, and name is then left as it was.
std::int16_t FileName(const CallBuffers& buffers, std::string& name) {
  const auto key = buffers.Key();
  const auto end = std::find(key.begin(), key.end(), std::uint8_t{0});
  if (end == key.end() || end == key.begin()) return BTR_INVALID_FILE_NAME;
  name.assign(key.begin(), end);
  return BTR_SUCCESS;
}

bool OpenModeFromKeyNumber(std::int8_t keyNumber, OpenMode& mode) {
  switch (keyNumber) {
    case BTR_MODE_NORMAL:
    case BTR_MODE_ACCELERATED:  // accelerated and verify are tuning modes: both open normally
    case BTR_MODE_VERIFY:
      mode = OpenMode::Normal;
      return true;
    case BTR_MODE_READ_ONLY:
      mode = OpenMode::ReadOnly;
      return true;
    case BTR_MODE_EXCLUSIVE:
      mode = OpenMode::Exclusive;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::span<std::uint8_t> CallBuffers::Data() const {
  if (data == nullptr || dataLength == nullptr) return {};
  return {static_cast<std::uint8_t*>(data), *dataLength};
}

std::span<std::uint8_t> CallBuffers::Key() const {
  if (key == nullptr) return {};
  return {static_cast<std::uint8_t*>(key), keyLength};
}

// Copies what fits and reports the count through dataLength, which held the room on entry, so
// Data() must be read before it is overwritten. The 5 bytes of VersionInfo into a room of 3 copy 3
// bytes, set the length to 3 and return BTR_DATA_BUFFER_TOO_SHORT.
std::int16_t CallBuffers::CopyOut(std::span<const std::uint8_t> bytes) const {
  const auto room = Data();
  const std::size_t count = std::min(room.size(), bytes.size());
  std::copy_n(bytes.begin(), count, room.begin());
  if (dataLength != nullptr) *dataLength = static_cast<std::uint16_t>(count);
  return count < bytes.size() ? BTR_DATA_BUFFER_TOO_SHORT : BTR_SUCCESS;
}

// Goes through Get each time, so a reference kept from before a fork must not be used in the
// child.
Engine& Engine::Instance() {
  static EngineHolder holder;
  return holder.Get();
}

Engine::Engine() = default;

Engine::~Engine() = default;

std::int16_t Engine::Call(std::uint16_t operation, const CallBuffers& buffers) {
  switch (operation) {
    case BTR_OP_OPEN:
      return Open(buffers);
    case BTR_OP_CLOSE:
      return Close(buffers);
    case BTR_OP_CREATE:
      return Create(buffers);
    case BTR_OP_VERSION:
      return Version(buffers);
    case BTR_OP_BEGIN_TRANSACTION:
      // Any key number other than BTR_TRANSACTION_READ begins a transaction that is not read-only.
      return transaction_.Begin(buffers.keyNumber == BTR_TRANSACTION_READ);
    case BTR_OP_END_TRANSACTION:
      return transaction_.End();
    case BTR_OP_ABORT_TRANSACTION:
      return transaction_.Abort();
    default:
      return OnHandle(operation, buffers);
  }
}

std::int16_t Engine::Open(const CallBuffers& buffers) {
  if (buffers.positionBlock == nullptr) return BTR_FILE_NOT_OPEN;
  // Opening over a live block would orphan its handle.
  if (handles_.Find(buffers.positionBlock)) return BTR_OPERATION_NOT_ALLOWED;
  std::string name;
  if (const std::int16_t status = FileName(buffers, name); status != BTR_SUCCESS) return status;
  OpenMode mode = OpenMode::Normal;
  if (!OpenModeFromKeyNumber(buffers.keyNumber, mode)) return BTR_INVALID_KEY_NUMBER;
  auto handle = std::make_shared<Handle>();
  if (const std::int16_t status = files_.Open(name, mode, handle->file); status != BTR_SUCCESS)
    return status;
  handle->mode = mode;
  // Added only once the file is open, so a failed open leaves the position block without a handle.
  handles_.Add(std::move(handle), buffers.positionBlock);
  return BTR_SUCCESS;
}

std::int16_t Engine::Verify(const std::string& path, std::vector<std::string>& problems) {
  constexpr std::size_t MaxProblems = 20;
  if (path.empty()) return BTR_INVALID_FILE_NAME;
  std::shared_ptr<OpenFile> file;
  if (const std::int16_t status = files_.Open(path, OpenMode::ReadOnly, file);
      status != BTR_SUCCESS)
    return status;
  std::int16_t status = BTR_SUCCESS;
  {
    std::lock_guard lock(file->mutex);
    status = file->store->CheckIntegrity(MaxProblems, problems);
  }
  // Reached whether or not the check succeeded, so the file opened above is given back before
  // either status is returned.
  files_.Release(file);
  if (status != BTR_SUCCESS) return status;
  return problems.empty() ? BTR_SUCCESS : BTR_FILE_DAMAGED;
}

// Takes the locks in the same order as OnHandle, handle before file, so the two cannot deadlock;
// unlike it, joins no transaction.
std::int16_t Engine::ChangeCount(const void* positionBlock, std::uint64_t& count) {
  const auto handle = handles_.Find(positionBlock);
  if (!handle) return BTR_FILE_NOT_OPEN;
  std::lock_guard handleLock(handle->mutex);
  if (handle->closed) return BTR_FILE_NOT_OPEN;
  std::lock_guard fileLock(handle->file->mutex);
  if (!handle->file->store) return BTR_FILE_NOT_OPEN;
  return handle->file->store->ChangeCount(count);
}

std::int16_t Engine::Close(const CallBuffers& buffers) {
  const auto handle = handles_.Find(buffers.positionBlock);
  if (!handle) return BTR_FILE_NOT_OPEN;
  std::lock_guard lock(handle->mutex);
  if (handle->closed) return BTR_FILE_NOT_OPEN;
  // Another thread may have found this handle already and be waiting for its mutex; the flag tells
  // it the handle is gone. The local shared pointer keeps the mutex alive past Remove until the
  // lock is let go.
  handle->closed = true;
  handles_.Remove(buffers.positionBlock);
  files_.Release(handle->file);
  return BTR_SUCCESS;
}

std::int16_t Engine::Create(const CallBuffers& buffers) {
  std::string name;
  if (const std::int16_t status = FileName(buffers, name); status != BTR_SUCCESS) return status;
  if (buffers.keyNumber != BTR_CREATE_REPLACE && buffers.keyNumber != BTR_CREATE_KEEP_EXISTING)
    return BTR_INVALID_KEY_NUMBER;
  return CreateFile(files_, name, buffers.Data(), buffers.keyNumber == BTR_CREATE_REPLACE);
}

std::int16_t Engine::Version(const CallBuffers& buffers) {
  return buffers.CopyOut(VersionInfo);
}

std::int16_t Engine::OnHandle(std::uint16_t operation, const CallBuffers& buffers) {
  bool keyOnly = false;
  if (operation >= BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS &&
      operation <= BTR_OP_GET_LAST + BTR_KEY_ONLY_BIAS) {
    // From here on a key-only get is the plain get with a flag: BTR_OP_GET_LAST +
    // BTR_KEY_ONLY_BIAS becomes BTR_OP_GET_LAST with keyOnly set.
    operation = static_cast<std::uint16_t>(operation - BTR_KEY_ONLY_BIAS);
    keyOnly = true;
  }
  if (operation < BTR_OP_INSERT || operation > BTR_OP_STAT || operation == BTR_OP_CREATE)
    return BTR_INVALID_OPERATION;
  const bool writes =
      operation == BTR_OP_INSERT || operation == BTR_OP_UPDATE || operation == BTR_OP_DELETE;

  const auto handle = handles_.Find(buffers.positionBlock);
  if (!handle) return BTR_FILE_NOT_OPEN;
  std::lock_guard handleLock(handle->mutex);
  // Asked again under the lock, since Close may have run between Find and here.
  if (handle->closed) return BTR_FILE_NOT_OPEN;
  std::lock_guard fileLock(handle->file->mutex);
  if (!handle->file->store) return BTR_FILE_NOT_OPEN;
  // Refused before Join, so a write that a read-only transaction forbids does not bring the file
  // into it.
  if (writes && transaction_.ReadOnly()) return BTR_ACCESS_DENIED;
  if (const std::int16_t status = transaction_.Join(handle->file); status != BTR_SUCCESS)
    return status;

  switch (operation) {
    case BTR_OP_INSERT:
      return Insert(*handle, buffers);
    case BTR_OP_UPDATE:
      return Update(*handle, buffers);
    case BTR_OP_DELETE:
      return Delete(*handle);
    case BTR_OP_STAT:
      return Stat(*handle, buffers);
    default:
      return Read(*handle, operation, keyOnly, buffers);
  }
}

std::int16_t Engine::Stat(Handle& handle, const CallBuffers& buffers) {
  RecordStore& store = *handle.file->store;
  std::uint64_t count = 0;
  if (const std::int16_t status = store.Count(count); status != BTR_SUCCESS) return status;
  // A copy, so the count is patched into the reply and not into the store's own definition. The
  // field has 32 bits: 5,000,000,000 records are reported as 4,294,967,295 instead of wrapping
  // round.
  std::vector<std::uint8_t> statistics = store.Definition().stored;
  BtrPutU32(&statistics[BTR_FILE_RECORD_COUNT],
            static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX)));
  return buffers.CopyOut(statistics);
}

}  // namespace recman
