#include "internal/open_files.h"

#include "internal/file_hold.h"
#include "internal/side_files.h"
#include "recman/btrcall.h"

namespace recman {

namespace {

// Whether SQLite may write the file, as this user may, and, where they are
// missing, make its side files.
bool MayWriteBeside(const std::string& path, const SideFiles& side) {
  if (side.wal && side.shm && MayWrite(path + "-wal") && MayWrite(path + "-shm")) return true;
  return MayWrite(DirectoryOf(path));
}

// The identifying read, then the header through the hold's descriptor.
std::int16_t CheckOurs(const std::string& path, const FileHold& hold) {
  if (const std::int16_t status = RecordStore::Probe(path, &hold); status != BTR_SUCCESS)
    return status;
  return hold.HeaderNamesWal() ? BTR_SUCCESS : BTR_NOT_OUR_FILE;
}

std::int16_t OpenToWrite(const std::string& path, const FileIdentity& identity,
                         const FileAccess& access, OpenMode mode,
                         std::unique_ptr<RecordStore>& store) {
  FileHold hold;
  if (const std::int16_t status = FileHold::Take(path, identity, HoldKind::Opening, hold);
      status != BTR_SUCCESS)
    return status;
  if (const std::int16_t status = CheckOurs(path, hold); status != BTR_SUCCESS) return status;
  // Without trustworthy shared memory the file is held by one process at a
  // time; its handles in this process share the connection.
  const ConnectionKind kind = mode == OpenMode::Exclusive || OnNetworkFileSystem(path)
                                  ? ConnectionKind::Exclusive
                                  : ConnectionKind::Shared;
  // From here until SQLite holds its own shared lock no last close of
  // another process frees the names looked at below. (An exclusive
  // connection takes the exclusive lock at its first read, which this would
  // keep out: what it opens is judged by checked_opens.h alone.)
  if (kind == ConnectionKind::Shared) {
    if (const std::int16_t status = hold.HoldShared(); status != BTR_SUCCESS) return status;
  }
  MadeSideFiles made;
  if (const int error = MakeMissingSideFiles(path, access, kind == ConnectionKind::Shared, made);
      error != 0)
    return CreateStatusFromErrno(error);
  // Under the names now lie the files SQLite will open, made here or checked
  // here, which in a sticky folder no one else can replace.
  SideFiles side;
  if (const std::int16_t status = InspectSideFiles(path, access, side); status != BTR_SUCCESS)
    return status;
  const std::int16_t status = RecordStore::Open(path, access, kind, std::move(hold), store);
  // A file that claimed to be ours and is not is left as it was.
  if (status == BTR_NOT_OUR_FILE) made.Remove();
  return status;
}

// For a user who may not write the file, whose SQLite could not make the
// WAL and its index, or who finds a side file in the way of writing:
// nothing is made or written beside the file.
std::int16_t OpenToRead(const std::string& path, const FileIdentity& identity,
                        const FileAccess& access, OpenMode mode,
                        std::unique_ptr<RecordStore>& store) {
  // An exclusive lock is a write lock.
  if (mode == OpenMode::Exclusive) return BTR_ACCESS_DENIED;
  FileHold hold;
  if (const std::int16_t status = FileHold::Take(path, identity, HoldKind::Reading, hold);
      status != BTR_SUCCESS)
    return status;
  // Looked at again under the hold, which keeps any writer from removing them.
  ConnectionKind kind = ConnectionKind::Immutable;
  if (const std::int16_t status = ReaderKind(path, access, kind); status != BTR_SUCCESS)
    return status;
  if (const std::int16_t status = CheckOurs(path, hold); status != BTR_SUCCESS) return status;
  return RecordStore::Open(path, access, kind, std::move(hold), store);
}

}  // namespace

std::int16_t OpenFiles::Open(const std::string& path, OpenMode mode,
                             std::shared_ptr<OpenFile>& file) {
  std::lock_guard lock(mutex_);
  std::string name;
  if (const int error = ResolveName(path, name); error != 0) return OpenStatusFromErrno(error);
  FileIdentity identity;
  FileAccess access;
  if (const std::int16_t status = InspectFile(name, identity, &access); status != BTR_SUCCESS)
    return status;
  if (const auto found = files_.find(identity); found != files_.end()) {
    if (found->second->exclusive || mode == OpenMode::Exclusive) return BTR_INCOMPATIBLE_MODE;
    ++found->second->handles;
    file = found->second;
    return BTR_SUCCESS;
  }

  const bool mayWrite = MayWrite(name);
  SideFiles side;
  InspectSideFiles(name, access, side);
  // A file at rest has none: most opens have nothing to tidy and look once.
  if (mayWrite && (side.wal || side.shm)) {
    TidyOwnSideFiles(name, access);
    side = SideFiles();
    InspectSideFiles(name, access, side);
  }
  if (side.untrustedFrames) return BTR_ACCESS_DENIED;
  auto opened = std::make_shared<OpenFile>();
  const std::int16_t status = !side.untrusted && mayWrite && MayWriteBeside(name, side)
                                  ? OpenToWrite(name, identity, access, mode, opened->store)
                                  : OpenToRead(name, identity, access, mode, opened->store);
  if (status != BTR_SUCCESS) return status;
  // The name may have moved to another file between the two looks.
  FileIdentity now;
  if (InspectFile(name, now) != BTR_SUCCESS || now != identity) return BTR_FILE_IN_USE;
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
