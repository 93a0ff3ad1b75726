#include "recman/internal/engine.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "recman/internal/file_creation.h"
#include "recman/internal/little_endian.h"
#include "recman/internal/status_codes.h"

namespace recman {
namespace {

// What operation 26 reports: this engine's own version, revision and mark.
constexpr std::array<std::uint8_t, 5> VersionInfo{1, 0, 0, 0, 'V'};

class EngineHolder {
 public:
  ~EngineHolder() {
    // In a child made by fork the engine's connections are the parent's:
    // closing them could checkpoint or delete files under the parent.
    if (engine_ && engine_->Owner() != getpid()) static_cast<void>(engine_.release());
  }

  Engine& Get() {
    std::lock_guard lock(mutex_);
    if (!engine_ || engine_->Owner() != getpid()) {
      if (engine_) static_cast<void>(engine_.release());
      engine_ = std::make_unique<Engine>();
    }
    return *engine_;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<Engine> engine_;
};

std::int16_t FileName(const CallBuffers& buffers, std::string& name) {
  const auto key = buffers.Key();
  const auto end = std::find(key.begin(), key.end(), std::uint8_t{0});
  if (end == key.end() || end == key.begin()) return status::InvalidFileName;
  name.assign(key.begin(), end);
  return status::Success;
}

bool OpenModeFromKeyNumber(std::int8_t keyNumber, OpenMode& mode) {
  switch (keyNumber) {
    case 0:
    case -1:  // accelerated and verify are tuning modes: both open normally
    case -3:
      mode = OpenMode::Normal;
      return true;
    case -2:
      mode = OpenMode::ReadOnly;
      return true;
    case -4:
      mode = OpenMode::Exclusive;
      return true;
    default:
      return false;
  }
}

std::int16_t CopyOut(const CallBuffers& buffers, std::span<const std::uint8_t> bytes) {
  const auto room = buffers.Data();
  const std::size_t count = std::min(room.size(), bytes.size());
  std::copy_n(bytes.begin(), count, room.begin());
  buffers.SetDataLength(count);
  return count < bytes.size() ? status::DataBufferTooShort : status::Success;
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

void CallBuffers::SetDataLength(std::size_t length) const {
  if (dataLength != nullptr) *dataLength = static_cast<std::uint16_t>(length);
}

Engine& Engine::Instance() {
  static EngineHolder holder;
  return holder.Get();
}

Engine::Engine() : owner_(getpid()) {}

Engine::~Engine() = default;

std::int16_t Engine::Call(std::uint16_t operation, const CallBuffers& buffers) {
  switch (operation) {
    case opcode::Open:
      return Open(buffers);
    case opcode::Close:
      return Close(buffers);
    case opcode::Create:
      return Create(buffers);
    case opcode::Version:
      return Version(buffers);
    case opcode::BeginTransaction:
      return transaction_.Begin();
    case opcode::EndTransaction:
      return transaction_.End();
    case opcode::AbortTransaction:
      return transaction_.Abort();
    default:
      return OnHandle(operation, buffers);
  }
}

std::int16_t Engine::Open(const CallBuffers& buffers) {
  if (buffers.positionBlock == nullptr) return status::FileNotOpen;
  // Opening over a live block would orphan its handle.
  if (handles_.Find(buffers.positionBlock)) return status::OperationNotAllowed;
  std::string name;
  if (const std::int16_t status = FileName(buffers, name); status != status::Success) return status;
  OpenMode mode = OpenMode::Normal;
  if (!OpenModeFromKeyNumber(buffers.keyNumber, mode)) return status::InvalidKeyNumber;
  auto handle = std::make_shared<Handle>();
  if (const std::int16_t status = files_.Open(name, mode, handle->file); status != status::Success)
    return status;
  handle->mode = mode;
  handles_.Add(std::move(handle), buffers.positionBlock);
  return status::Success;
}

std::int16_t Engine::Verify(const std::string& path, std::vector<std::string>& problems) {
  constexpr std::size_t MaxProblems = 20;
  if (path.empty()) return status::InvalidFileName;
  std::shared_ptr<OpenFile> file;
  if (const std::int16_t status = files_.Open(path, OpenMode::ReadOnly, file);
      status != status::Success)
    return status;
  std::int16_t status = status::Success;
  {
    std::lock_guard lock(file->mutex);
    status = file->store->CheckIntegrity(MaxProblems, problems);
  }
  files_.Release(file);
  if (status != status::Success) return status;
  return problems.empty() ? status::Success : status::FileDamaged;
}

std::int16_t Engine::Close(const CallBuffers& buffers) {
  const auto handle = handles_.Find(buffers.positionBlock);
  if (!handle) return status::FileNotOpen;
  std::lock_guard lock(handle->mutex);
  if (handle->closed) return status::FileNotOpen;
  handle->closed = true;
  handles_.Remove(buffers.positionBlock);
  files_.Release(handle->file);
  return status::Success;
}

std::int16_t Engine::Create(const CallBuffers& buffers) {
  std::string name;
  if (const std::int16_t status = FileName(buffers, name); status != status::Success) return status;
  if (buffers.keyNumber != 0 && buffers.keyNumber != -1) return status::InvalidKeyNumber;
  return CreateFile(files_, name, buffers.Data(), buffers.keyNumber == 0);
}

std::int16_t Engine::Version(const CallBuffers& buffers) {
  return CopyOut(buffers, VersionInfo);
}

std::int16_t Engine::OnHandle(std::uint16_t operation, const CallBuffers& buffers) {
  bool keyOnly = false;
  if (operation >= opcode::GetEqual + opcode::KeyOnlyBias &&
      operation <= opcode::GetLast + opcode::KeyOnlyBias) {
    operation = static_cast<std::uint16_t>(operation - opcode::KeyOnlyBias);
    keyOnly = true;
  }
  if (operation < opcode::Insert || operation > opcode::Stat || operation == opcode::Create)
    return status::InvalidOperation;

  const auto handle = handles_.Find(buffers.positionBlock);
  if (!handle) return status::FileNotOpen;
  std::lock_guard handleLock(handle->mutex);
  if (handle->closed) return status::FileNotOpen;
  std::lock_guard fileLock(handle->file->mutex);
  if (!handle->file->store) return status::FileNotOpen;
  if (const std::int16_t status = transaction_.Join(handle->file); status != status::Success)
    return status;

  switch (operation) {
    case opcode::Insert:
      return Insert(*handle, buffers);
    case opcode::Update:
      return Update(*handle, buffers);
    case opcode::Delete:
      return Delete(*handle);
    case opcode::Stat:
      return Stat(*handle, buffers);
    default:
      return Read(*handle, operation, keyOnly, buffers);
  }
}

std::int16_t Engine::Stat(Handle& handle, const CallBuffers& buffers) {
  RecordStore& store = *handle.file->store;
  std::uint64_t count = 0;
  if (const std::int16_t status = store.Count(count); status != status::Success) return status;
  std::vector<std::uint8_t> statistics = store.Definition().stored;
  WriteU32(statistics, FileDefinition::RecordCountOffset,
           static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX)));
  return CopyOut(buffers, statistics);
}

}  // namespace recman
