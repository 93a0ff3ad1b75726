/*
 * SQLite's I/O passes through wrappers that may inject a fault before they forward to the real
 * VFS. Reads, writes, truncates and syncs first go through BeforeCall, which decides whether they
 * proceed, fail or end the process. Successful writes and truncates on tracked files are logged
 * with the bytes they replaced, and a successful sync empties that file's log. A power cut undoes
 * a file's log and replays a chosen part of it on the file itself. The plan, the counters and the
 * logs sit in one process-wide State under one mutex, and Install has to run first because it
 * finds the VFS the wrappers forward to.
 */
#include "tests/support/fault_vfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

namespace faultvfs {
namespace {

// Only writes longer than this can be torn, and the cut falls at a multiple of it from the start
// of the write.
constexpr int SectorSize = 512;

// One change made since the path was last synced, with what it replaced, so
// the synced state can be rebuilt at a power cut.
struct Change {
  bool isTruncate = false;
  std::int64_t offset = 0;  // write: where; truncate: the new size
  std::vector<unsigned char> newBytes;
  // Empty when a write began at or past the old end, or when a truncate cut nothing; the undo then
  // rests on sizeBefore alone.
  std::vector<unsigned char> oldBytes;  // the bytes overwritten or cut off
  std::int64_t sizeBefore = 0;
};

// Unsynced changes belong to a file, not to a name: a name may be deleted
// and made again, or a file renamed over it, while the old file's changes
// are still in the log, and a sync of one file says nothing of another.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileId&) const = default;
};

struct FileState {
  std::string path;  // the name the file was last opened by
  std::vector<Change> unsynced;
};

// The mutex is not recursive, so code that holds it calls the real VFS or the system directly and
// no wrapper that would lock it again.
struct State {
  std::mutex mutex;
  Plan plan;
  std::uint64_t calls = 0;
  bool triggered = false;
  // While set, reads, writes, truncates and syncs fail whatever kinds the plan names, and they are
  // not counted.
  bool dead = false;
  std::map<FileId, FileState> files;
  // Null until Install has run, which also uses it to tell that its work is done.
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs{};
  sqlite3_io_methods methods{};
};

// The static outlives every connection's use of it, which matters because SQLite keeps pointers to
// vfs and methods.
State& Global() {
  static State state;
  return state;
}

// SQLite allocates this as raw bytes and runs no constructor. base has to come first, since
// SQLite's sqlite3_file pointer is cast to this type. FaultOpen builds path and FaultClose
// destroys it.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
  std::string path;
  bool tracked;
  // Holds a value only when tracked is true.
  FileId id;
};

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<FaultFile*>(file)->real;
}
FaultFile* Fault(sqlite3_file* file) {
  return reinterpret_cast<FaultFile*>(file);
}

// pwrite may take fewer bytes than asked, so the loop goes on from done. An error or a zero result
// ends it with the rest unwritten.
void PutChange(std::vector<unsigned char>& bytes, int fd, std::int64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done,
                             static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Whether the logged changes can be this file's: the size they leave and
// the bytes of the newest write are still there. A file deleted behind the
// VFS's back may leave its log to a new file given the same inode number.
template <typename ReadAt>
bool LogFits(const std::vector<Change>& unsynced, std::int64_t size, ReadAt readAt) {
  // back() needs a log that is not empty, which callers check first. A 4096-byte write at 8192
  // into an 8192-byte file must leave 12288 bytes; the same write at 0 into a 12288-byte file must
  // also leave 12288, as it did not grow the file.
  const Change& last = unsynced.back();
  const std::int64_t end = last.offset + static_cast<std::int64_t>(last.newBytes.size());
  if (size != (last.isTruncate ? last.offset : std::max(last.sizeBefore, end))) return false;
  // A truncate leaves no new bytes to compare, so the size alone decides.
  if (last.isTruncate) return true;
  std::vector<unsigned char> now(last.newBytes.size());
  return readAt(now, last.offset) && now == last.newBytes;
}

// A failed fstat or a short pread counts as a log that does not fit.
bool LogFitsDescriptor(const std::vector<Change>& unsynced, int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  return LogFits(unsynced, info.st_size, [fd](std::vector<unsigned char>& bytes, std::int64_t at) {
    return pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) ==
           static_cast<ssize_t>(bytes.size());
  });
}

bool IdOf(const std::string& path, FileId& id) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  id = {info.st_dev, info.st_ino};
  return true;
}

// The file by the name it was last opened by, or by the name it was renamed
// to in the same folder; -1 when it is gone, and with it what it held.
int OpenFile(const FileId& id, const std::string& path) {
  FileId found;
  // Another file may have taken the name, so the identity is compared before the file is opened.
  if (IdOf(path, found) && found == id) return open(path.c_str(), O_RDWR | O_CLOEXEC);
  const auto slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return -1;
  int fd = -1;
  while (const dirent* entry = readdir(listing)) {
    const std::string candidate = folder + "/" + entry->d_name;
    // The listing's inode number is a cheap filter. IdOf then confirms the device too, which the
    // listing does not give.
    if (entry->d_ino == id.inode && IdOf(candidate, found) && found == id) {
      fd = open(candidate.c_str(), O_RDWR | O_CLOEXEC);
      break;
    }
  }
  closedir(listing);
  // The caller owns the descriptor and has to close it.
  return fd;
}

// Rebuilds each file as the disk may hold it after a power cut: the synced
// state plus the chosen part of the unsynced changes.
void WritePowerCutState(State& state) {
  // The generator is seeded from the plan and the map is walked in FileId order, so one build
  // makes the same choices again for the same seed, ids and logs.
  std::mt19937 random(state.plan.seed);
  for (auto& [id, fileState] : state.files) {
    if (fileState.unsynced.empty()) continue;
    const int fd = OpenFile(id, fileState.path);
    if (fd < 0) continue;
    if (!LogFitsDescriptor(fileState.unsynced, fd)) {
      close(fd);
      continue;
    }
    // Back to the synced state, undoing the changes newest first.
    for (auto it = fileState.unsynced.rbegin(); it != fileState.unsynced.rend(); ++it) {
      // A truncate is undone by growing the file and then filling in the cut bytes; a write by
      // restoring the old bytes and then cutting off what it added. For a 4096-byte write at 8192
      // in a 10240-byte file, 2048 old bytes go back and the size drops from 12288 to 10240.
      if (it->isTruncate) {
        if (ftruncate(fd, it->sizeBefore) != 0) break;
        PutChange(it->oldBytes, fd, it->offset);
      } else {
        PutChange(it->oldBytes, fd, it->offset);
        if (ftruncate(fd, it->sizeBefore) != 0) break;
      }
    }
    // These point into unsynced, so that vector must not change until the replay is over.
    std::vector<Change*> landing;
    for (Change& change : fileState.unsynced) {
      // DropAll draws no random number; in the other modes one random bit decides for each change.
      const bool lands = state.plan.mode != PowerCutMode::DropAll && (random() & 1u) != 0;
      if (lands) landing.push_back(&change);
    }
    // Other modes replay in the order the changes were made. Here an older write may land after a
    // newer one to the same bytes and win.
    if (state.plan.mode == PowerCutMode::Reorder)
      std::shuffle(landing.begin(), landing.end(), random);
    for (Change* change : landing) {
      if (change->isTruncate) {
        if (ftruncate(fd, change->offset) != 0) break;
        continue;
      }
      std::vector<unsigned char> bytes = change->newBytes;
      if (state.plan.mode == PowerCutMode::Tear && bytes.size() > SectorSize && (random() & 1u)) {
        const std::size_t sectors = bytes.size() / SectorSize;
        // A 4096-byte write has 8 sectors, so 0 to 7 of them remain, which is 0 to 3584 bytes. A
        // torn write is thus always shorter than the whole and may vanish.
        bytes.resize(SectorSize * (random() % sectors));
      }
      // If an earlier change that grew the file was dropped, this may start past the end, and the
      // gap then reads as zeros.
      PutChange(bytes, fd, change->offset);
    }
    fsync(fd);
    close(fd);
    // What is on disk now counts as synced, so a second power cut must not undo these changes
    // again.
    fileState.unsynced.clear();
  }
}

int ErrorFor(unsigned kind, Error error) {
  // Only writes and truncates report a full disk; under DiskFull a read or a sync still answers
  // with its own I/O error.
  if (error == Error::DiskFull && (kind == Writes || kind == Truncates)) return SQLITE_FULL;
  switch (kind) {
    case Reads:
      return SQLITE_IOERR_READ;
    case Writes:
      return SQLITE_IOERR_WRITE;
    case Truncates:
      return SQLITE_IOERR_TRUNCATE;
    default:
      return SQLITE_IOERR_FSYNC;
  }
}

// Counts the call and applies the plan. SQLITE_OK lets the call proceed.
int BeforeCall(unsigned kind) {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  if (state.dead) return ErrorFor(kind, Error::IoError);
  if ((state.plan.kinds & kind) == 0) return SQLITE_OK;
  // Only the kinds in the plan count: with kinds=s and at=2 the fault hits the second sync,
  // however many reads and writes came before it.
  ++state.calls;
  const Plan& plan = state.plan;
  if (plan.action == Action::None) return SQLITE_OK;
  // With atCall 3, calls 1 and 2 pass and all from 3 on fail. An atCall of 0 fails from the first
  // call here, while the other actions need an exact match and so never fire, as calls is at least
  // 1 by now.
  if (plan.action == Action::FailFromThen && state.calls >= plan.atCall) {
    state.triggered = true;
    return ErrorFor(kind, plan.error);
  }
  if (state.calls != plan.atCall) return SQLITE_OK;
  state.triggered = true;
  switch (plan.action) {
    case Action::Exit:
      // _exit runs no destructors and flushes no stdio buffers, so SQLite gets no chance to roll
      // back or tidy up.
      _exit(ExitCode);
    case Action::PowerCut:
      // The mutex stays held until the process ends, so no other thread can add to the logs
      // meanwhile. The call that set this off has not run and is not in them.
      WritePowerCutState(state);
      _exit(ExitCode);
    case Action::FailOnce:
      return ErrorFor(kind, plan.error);
    default:
      return SQLITE_OK;
  }
}

int FileSizeOf(sqlite3_file* real, std::int64_t& size) {
  sqlite3_int64 s = 0;
  const int rc = real->pMethods->xFileSize(real, &s);
  size = s;
  return rc;
}

// Closing is not a sync: the file's log stays in State, and a later power cut can still undo those
// changes. SQLite frees the handle as raw memory, so path has to be destroyed by hand.
int FaultClose(sqlite3_file* file) {
  sqlite3_file* real = Real(file);
  const int rc = real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
  Fault(file)->path.~basic_string();
  return rc;
}

int FaultRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  if (const int rc = BeforeCall(Reads); rc != SQLITE_OK) return rc;
  return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}

// The log is found by file id, so two handles on one file share one log, in the order their
// changes arrive here.
void Log(FaultFile* f, Change change) {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  state.files[f->id].unsynced.push_back(std::move(change));
}

// Changes are logged only once they have happened: a write the disk refused
// must not land at a power cut.
int FaultWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (const int rc = BeforeCall(Writes); rc != SQLITE_OK) return rc;
  FaultFile* f = Fault(file);
  sqlite3_file* real = f->real;
  // Untracked files are still counted and can still fail, but they have no log, so a power cut
  // leaves them alone.
  if (!f->tracked) return real->pMethods->xWrite(real, buffer, amount, offset);
  Change change;
  change.offset = offset;
  change.newBytes.assign(static_cast<const unsigned char*>(buffer),
                         static_cast<const unsigned char*>(buffer) + amount);
  // The size and the old bytes have to be taken before the write replaces them. These calls go
  // straight to the real file and are not counted; if one fails, nothing is written.
  if (const int rc = FileSizeOf(real, change.sizeBefore); rc != SQLITE_OK) return rc;
  if (offset < change.sizeBefore) {
    const auto oldAmount = std::min<std::int64_t>(amount, change.sizeBefore - offset);
    change.oldBytes.resize(static_cast<std::size_t>(oldAmount));
    const int rc =
        real->pMethods->xRead(real, change.oldBytes.data(), static_cast<int>(oldAmount), offset);
    // On a short read SQLite's xRead contract has the rest of the buffer filled with zeros, so
    // oldBytes is still usable.
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  }
  const int rc = real->pMethods->xWrite(real, buffer, amount, offset);
  if (rc == SQLITE_OK) Log(f, std::move(change));
  return rc;
}

int FaultTruncate(sqlite3_file* file, sqlite3_int64 size) {
  if (const int rc = BeforeCall(Truncates); rc != SQLITE_OK) return rc;
  FaultFile* f = Fault(file);
  sqlite3_file* real = f->real;
  if (!f->tracked) return real->pMethods->xTruncate(real, size);
  Change change;
  change.isTruncate = true;
  change.offset = size;
  if (const int rc = FileSizeOf(real, change.sizeBefore); rc != SQLITE_OK) return rc;
  // Cutting 12288 bytes to 8192 saves the 4096 bytes from 8192 on. A truncate that does not shrink
  // the file is logged with its sizes only.
  if (size < change.sizeBefore) {
    change.oldBytes.resize(static_cast<std::size_t>(change.sizeBefore - size));
    const int rc = real->pMethods->xRead(real, change.oldBytes.data(),
                                         static_cast<int>(change.oldBytes.size()), size);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  }
  const int rc = real->pMethods->xTruncate(real, size);
  if (rc == SQLITE_OK) Log(f, std::move(change));
  return rc;
}

// A sync writes out the whole file, whichever handle made the changes.
int FaultSync(sqlite3_file* file, int flags) {
  if (const int rc = BeforeCall(Syncs); rc != SQLITE_OK) return rc;
  const int rc = Real(file)->pMethods->xSync(Real(file), flags);
  // After a failed sync the log stays, since the changes cannot be taken as having reached the
  // disk.
  if (rc == SQLITE_OK && Fault(file)->tracked) {
    State& state = Global();
    std::lock_guard lock(state.mutex);
    state.files[Fault(file)->id].unsynced.clear();
  }
  return rc;
}

// The methods from here to FaultShmUnmap only forward: they are not counted, do not fail under a
// plan or a dead VFS, and log nothing, shared memory included.
int FaultFileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Real(file)->pMethods->xFileSize(Real(file), size);
}
int FaultLock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xLock(Real(file), level);
}
int FaultUnlock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xUnlock(Real(file), level);
}
int FaultCheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FaultFileControl(sqlite3_file* file, int op, void* arg) {
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int FaultSectorSize(sqlite3_file* file) {
  return Real(file)->pMethods->xSectorSize(Real(file));
}
int FaultDeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int FaultShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}
int FaultShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void FaultShmBarrier(sqlite3_file* file) {
  Real(file)->pMethods->xShmBarrier(Real(file));
}
int FaultShmUnmap(sqlite3_file* file, int deleteFlag) {
  return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}

int FaultOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
              int* outFlags) {
  State& state = Global();
  FaultFile* f = Fault(file);
  // The real VFS's handle lies right behind this one in the same block; szOsFile, set in Install,
  // reserves room for both.
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  // If the open fails, a null pMethods tells SQLite not to call xClose, which would destroy a path
  // that was never built.
  f->base.pMethods = nullptr;
  const int rc = state.real->xOpen(state.real, name, f->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (f->real->pMethods != nullptr) f->real->pMethods->xClose(f->real);
    return rc;
  }
  // Placement new, because path is still raw memory. SQLite may pass a null name for a temporary
  // file, and that becomes an empty string.
  new (&f->path) std::string(name != nullptr ? name : "");
  // Temporary files vanish with the process; only named ones need a model.
  f->tracked = name != nullptr &&
               (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0 &&
               IdOf(f->path, f->id);
  // The id was looked up after the real open, so a file which that open created has one too.
  if (f->tracked) {
    std::lock_guard lock(state.mutex);
    const auto known = state.files.find(f->id);
    if (known != state.files.end() && !known->second.unsynced.empty()) {
      std::int64_t size = 0;
      sqlite3_file* real = f->real;
      const bool fits =
          FileSizeOf(real, size) == SQLITE_OK &&
          LogFits(known->second.unsynced, size,
                  [real](std::vector<unsigned char>& bytes, std::int64_t at) {
                    return real->pMethods->xRead(real, bytes.data(), static_cast<int>(bytes.size()),
                                                 at) == SQLITE_OK;
                  });
      // LogFits looks only at the newest change, so a stale log has to go now, before this file's
      // own changes are added behind it and hide it.
      if (!fits) known->second.unsynced.clear();
    }
    // This also makes the entry for a file not seen before. The latest name is the one OpenFile
    // tries first.
    state.files[f->id].path = f->path;
  }
  (void)vfs;
  // Set last, since a non-null pMethods marks the handle as open and obliges SQLite to close it.
  f->base.pMethods = &state.methods;
  return SQLITE_OK;
}

int FaultDelete(sqlite3_vfs*, const char* name, int syncDir) {
  State& state = Global();
  // The id has to be read while the name still exists. Without the erase, the log could pass to a
  // new file that is given the same inode number.
  if (FileId id; IdOf(name, id)) {
    std::lock_guard lock(state.mutex);
    state.files.erase(id);
  }
  return state.real->xDelete(state.real, name, syncDir);
}

// The real VFS gets its own pointer here and in the calls below, not the wrapper's, because it may
// look up its own data through it.
int FaultAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return Global().real->xAccess(Global().real, name, flags, out);
}
int FaultFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return Global().real->xFullPathname(Global().real, name, size, out);
}
int FaultRandomness(sqlite3_vfs*, int size, char* out) {
  return Global().real->xRandomness(Global().real, size, out);
}
int FaultSleep(sqlite3_vfs*, int microseconds) {
  return Global().real->xSleep(Global().real, microseconds);
}
int FaultCurrentTime(sqlite3_vfs*, double* out) {
  return Global().real->xCurrentTime(Global().real, out);
}
int FaultGetLastError(sqlite3_vfs*, int size, char* out) {
  return Global().real->xGetLastError(Global().real, size, out);
}
int FaultCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return Global().real->xCurrentTimeInt64(Global().real, out);
}

}  // namespace

void Install() {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  // A second pass would find this VFS as the default and take it for the real one, and every
  // forwarded call would then recurse without end.
  if (state.real != nullptr) return;
  sqlite3_initialize();
  // A null name asks for the current default, so this has to come before the registration at the
  // end.
  state.real = sqlite3_vfs_find(nullptr);
  sqlite3_io_methods& m = state.methods;
  // Version 2: no memory-mapped reads, so every read is a counted call.
  m.iVersion = 2;
  m.xClose = FaultClose;
  m.xRead = FaultRead;
  m.xWrite = FaultWrite;
  m.xTruncate = FaultTruncate;
  m.xSync = FaultSync;
  m.xFileSize = FaultFileSize;
  m.xLock = FaultLock;
  m.xUnlock = FaultUnlock;
  m.xCheckReservedLock = FaultCheckReservedLock;
  m.xFileControl = FaultFileControl;
  m.xSectorSize = FaultSectorSize;
  m.xDeviceCharacteristics = FaultDeviceCharacteristics;
  m.xShmMap = FaultShmMap;
  m.xShmLock = FaultShmLock;
  m.xShmBarrier = FaultShmBarrier;
  m.xShmUnmap = FaultShmUnmap;
  sqlite3_vfs& v = state.vfs;
  v.iVersion = 2;
  v.szOsFile = static_cast<int>(sizeof(FaultFile)) + state.real->szOsFile;
  v.mxPathname = state.real->mxPathname;
  v.zName = "vellumcraft-fault";
  v.xOpen = FaultOpen;
  v.xDelete = FaultDelete;
  v.xAccess = FaultAccess;
  v.xFullPathname = FaultFullPathname;
  v.xRandomness = FaultRandomness;
  v.xSleep = FaultSleep;
  v.xCurrentTime = FaultCurrentTime;
  v.xGetLastError = FaultGetLastError;
  v.xCurrentTimeInt64 = FaultCurrentTimeInt64;
  // The 1 makes this the default for connections opened from now on; those already open keep the
  // VFS they have.
  sqlite3_vfs_register(&v, 1);
}

// The logs are kept, so changes made under an earlier plan and not yet synced are still at risk in
// a power cut under the new one.
void SetPlan(const Plan& plan) {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  state.plan = plan;
  state.calls = 0;
  state.triggered = false;
  state.dead = false;
}

std::uint64_t CountedCalls() {
  std::lock_guard lock(Global().mutex);
  return Global().calls;
}

bool Triggered() {
  std::lock_guard lock(Global().mutex);
  return Global().triggered;
}

void SimulatePowerCutNow() {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  WritePowerCutState(state);
  // Open connections live on, and failing their calls keeps SQLite from writing over the state
  // just put on disk. SetPlan clears this.
  state.dead = true;
}

// Only fields named in the text are changed, so the others keep the caller's values, and a false
// result may leave plan partly changed. An empty text changes nothing and answers true.
bool ParsePlan(const std::string& text, Plan& plan) {
  std::istringstream fields(text);
  std::string field;
  while (std::getline(fields, field, ';')) {
    const auto eq = field.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = field.substr(0, eq);
    const std::string value = field.substr(eq + 1);
    if (key == "action") {
      if (value == "exit")
        plan.action = Action::Exit;
      else if (value == "fail-once")
        plan.action = Action::FailOnce;
      else if (value == "fail-from")
        plan.action = Action::FailFromThen;
      else if (value == "power-cut")
        plan.action = Action::PowerCut;
      else
        return false;
    } else if (key == "at") {
      plan.atCall = std::strtoull(value.c_str(), nullptr, 10);
    } else if (key == "seed") {
      plan.seed = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (key == "error") {
      plan.error = value == "full" ? Error::DiskFull : Error::IoError;
    } else if (key == "kinds") {
      // Cleared first, so that kinds=ws gives 2 | 8 = 10 and does not add to the default of all
      // four.
      plan.kinds = 0;
      for (char c : value) {
        plan.kinds |= c == 'r'   ? Reads
                      : c == 'w' ? Writes
                      : c == 't' ? Truncates
                      : c == 's' ? Syncs
                                 : 0u;
      }
    } else if (key == "mode") {
      if (value == "drop-all")
        plan.mode = PowerCutMode::DropAll;
      else if (value == "drop")
        plan.mode = PowerCutMode::Drop;
      else if (value == "reorder")
        plan.mode = PowerCutMode::Reorder;
      else if (value == "tear")
        plan.mode = PowerCutMode::Tear;
      else
        return false;
    } else {
      return false;
    }
  }
  return true;
}

void InstallFromEnvironment() {
  const char* text = std::getenv("VELLUMCRAFT_FAULT");
  // Unset or empty, the variable leaves SQLite on its usual VFS.
  if (text == nullptr || *text == '\0') return;
  Plan plan;
  // Parsing comes before Install, and a bad text ends the process with status 2. The parent can
  // tell that from ExitCode, 77, and the child never runs on without its faults.
  if (!ParsePlan(text, plan)) {
    std::fprintf(stderr, "VELLUMCRAFT_FAULT not understood: %s\n", text);
    std::_Exit(2);
  }
  Install();
  SetPlan(plan);
}

std::string Describe(const Plan& plan) {
  // Both tables are indexed by enum value, so their order has to follow Action and PowerCutMode.
  static const char* const actions[] = {"none", "exit", "fail-once", "fail-from", "power-cut"};
  static const char* const modes[] = {"drop-all", "drop", "reorder", "tear"};
  // The letters come out in the fixed order rwts. A default Plan gives
  // action=none;at=0;kinds=rwts;error=io;mode=drop;seed=1.
  std::string kinds;
  if (plan.kinds & Reads) kinds += 'r';
  if (plan.kinds & Writes) kinds += 'w';
  if (plan.kinds & Truncates) kinds += 't';
  if (plan.kinds & Syncs) kinds += 's';
  std::ostringstream out;
  out << "action=" << actions[static_cast<int>(plan.action)] << ";at=" << plan.atCall
      << ";kinds=" << kinds << ";error=" << (plan.error == Error::DiskFull ? "full" : "io")
      << ";mode=" << modes[static_cast<int>(plan.mode)] << ";seed=" << plan.seed;
  return out.str();
}

}  // namespace faultvfs
