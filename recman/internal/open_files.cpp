#include "internal/open_files.h"

#include "recman/btrcall.h"

namespace recman {

std::int16_t OpenFiles::Open(const std::string& path, OpenMode mode,
                             std::shared_ptr<OpenFile>& file) {
  std::lock_guard lock(mutex_);
  FileIdentity identity;
  if (const std::int16_t status = InspectFile(path, identity); status != BTR_SUCCESS) return status;
  if (const auto found = files_.find(identity); found != files_.end()) {
    if (found->second->exclusive || mode == OpenMode::Exclusive) return BTR_INCOMPATIBLE_MODE;
    ++found->second->handles;
    file = found->second;
    return BTR_SUCCESS;
  }

  LetWalFilesFollowTheFile(path);
  if (const std::int16_t status = RecordStore::Probe(path); status != BTR_SUCCESS) return status;
  // Without trustworthy shared memory the file is held by one process at a
  // time; its handles in this process share the connection.
  const ConnectionKind kind = mode == OpenMode::Exclusive || OnNetworkFileSystem(path)
                                  ? ConnectionKind::Exclusive
                                  : ConnectionKind::Shared;
  auto opened = std::make_shared<OpenFile>();
  if (const std::int16_t status = RecordStore::Open(path, kind, opened->store);
      status != BTR_SUCCESS)
    return status;
  // The name may have moved to another file between the two looks.
  FileIdentity now;
  if (InspectFile(path, now) != BTR_SUCCESS || now != identity) return BTR_FILE_IN_USE;
  opened->identity = identity;
  opened->exclusive = mode == OpenMode::Exclusive;
  opened->handles = 1;
  files_.emplace(identity, opened);
  file = std::move(opened);
  return BTR_SUCCESS;
}

void OpenFiles::Release(const std::shared_ptr<OpenFile>& file) {
  std::lock_guard lock(mutex_);
  --file->handles;
  CloseIfUnused(file);
}

void OpenFiles::SetEnrolled(const std::shared_ptr<OpenFile>& file, bool enrolled) {
  std::lock_guard lock(mutex_);
  file->enrolled = enrolled;
  CloseIfUnused(file);
}

void OpenFiles::CloseIfUnused(const std::shared_ptr<OpenFile>& file) {
  if (file->handles > 0 || file->enrolled || !file->store) return;
  // Closed here, under the lock, so that no identifying read of the same file
  // can run while SQLite still holds it.
  file->store.reset();
  files_.erase(file->identity);
}

std::int16_t OpenFiles::WithLock(
    const std::function<std::int16_t(const std::function<bool(const FileIdentity&)>&)>& work) {
  std::lock_guard lock(mutex_);
  return work([this](const FileIdentity& identity) { return files_.count(identity) != 0; });
}

}  // namespace recman
