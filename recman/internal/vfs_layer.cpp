#include "internal/vfs_layer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>

#include "internal/checked_opens.h"
#include "internal/fresh_wal.h"
#include "internal/index_guard.h"
#include "internal/private_index.h"
#include "internal/rewrite_notice.h"

namespace recman {
namespace {

// What the layer keeps of one open file, made in the file's own allocation
// when it opens and destroyed when it closes.
struct FileState {
  ~FileState() {
    if (fd >= 0) close(fd);
  }

  bool database = false;
  bool wal = false;
  // The database file.
  int fd = -1;  // the layer's own, closed only after SQLite's
  CheckedName checked;
  std::optional<RewriteNotice> notice;
  bool privateIndex = false;
  PrivateIndex index;
  IndexGuard guard;  // the shared index's mappings
  // A WAL: its database file's state, which outlives it.
  FileState* of = nullptr;
  FreshWal fresh;
};

// The layer's file, then its state, then the base's file, in one allocation.
struct LayerFile {
  sqlite3_file io;  // the layer's methods
  sqlite3_file* base;
  FileState* state;
};

constexpr std::size_t Rounded(std::size_t size) {
  return (size + 15) / 16 * 16;
}
constexpr std::size_t StateOffset = Rounded(sizeof(LayerFile));
constexpr std::size_t BaseOffset = StateOffset + Rounded(sizeof(FileState));

LayerFile* Layer(sqlite3_file* file) {
  return reinterpret_cast<LayerFile*>(file);
}

sqlite3_file* Base(sqlite3_file* file) {
  return Layer(file)->base;
}

FileState& State(sqlite3_file* file) {
  return *Layer(file)->state;
}

int Close(sqlite3_file* file) {
  const int rc = Base(file)->pMethods->xClose(Base(file));
  // After SQLite's own close: the layer's descriptor goes last.
  State(file).~FileState();
  return rc;
}

int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  return Base(file)->pMethods->xRead(Base(file), data, amount, offset);
}

// Nothing is written from what the zeros of a lost index showed.
bool IndexLost(const FileState& state) {
  return (state.database && state.guard.Lost()) || (state.wal && state.of->guard.Lost());
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  FileState& state = State(file);
  if (IndexLost(state)) return SQLITE_IOERR_WRITE;
  if (state.database && state.notice) {
    if (const int rc = state.notice->BeforeRewrite(); rc != SQLITE_OK) return rc;
  }
  if (state.wal) {
    if (state.of->privateIndex) return SQLITE_READONLY;
    sqlite3_int64 size = 0;
    // A header over frames: the WAL starts again where readers may read.
    if (offset == 0 && state.of->notice &&
        Base(file)->pMethods->xFileSize(Base(file), &size) == SQLITE_OK && size > 0) {
      if (const int rc = state.of->notice->Tell(); rc != SQLITE_OK) return rc;
    }
    state.fresh.Writing(data, amount, offset);
  }
  const int rc = Base(file)->pMethods->xWrite(Base(file), data, amount, offset);
  if (state.wal) state.fresh.Written(rc == SQLITE_OK);
  return rc;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  FileState& state = State(file);
  if (IndexLost(state)) return SQLITE_IOERR_TRUNCATE;
  if (state.database && state.notice) {
    if (const int rc = state.notice->BeforeRewrite(); rc != SQLITE_OK) return rc;
  }
  if (state.wal) {
    if (state.of->privateIndex) return SQLITE_READONLY;
    if (state.of->notice) {
      if (const int rc = state.of->notice->Tell(); rc != SQLITE_OK) return rc;
    }
    state.fresh.Truncated();
  }
  return Base(file)->pMethods->xTruncate(Base(file), size);
}

int Sync(sqlite3_file* file, int flags) {
  FileState& state = State(file);
  if (state.wal && state.fresh.LeaveOutSync(Base(file))) return SQLITE_OK;
  const int rc = Base(file)->pMethods->xSync(Base(file), flags);
  if (state.wal && rc == SQLITE_OK) state.fresh.Synced();
  if (state.database && state.notice) state.notice->Done();
  return rc;
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Base(file)->pMethods->xFileSize(Base(file), size);
}

int Lock(sqlite3_file* file, int level) {
  return Base(file)->pMethods->xLock(Base(file), level);
}

int Unlock(sqlite3_file* file, int level) {
  return Base(file)->pMethods->xUnlock(Base(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* held) {
  return Base(file)->pMethods->xCheckReservedLock(Base(file), held);
}

int FileControl(sqlite3_file* file, int operation, void* argument) {
  if (operation == IndexLostControl) {
    *static_cast<const std::atomic<bool>**>(argument) = State(file).guard.LostFlag();
    return SQLITE_OK;
  }
  return Base(file)->pMethods->xFileControl(Base(file), operation, argument);
}

int SectorSize(sqlite3_file* file) {
  return Base(file)->pMethods->xSectorSize(Base(file));
}

int DeviceCharacteristics(sqlite3_file* file) {
  return Base(file)->pMethods->xDeviceCharacteristics(Base(file));
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
  FileState& state = State(file);
  if (state.privateIndex) return state.index.Map(region, size, memory);
  if (state.guard.Lost()) return SQLITE_IOERR_SHMMAP;
  const int rc = Base(file)->pMethods->xShmMap(Base(file), region, size, extend, memory);
  if (rc == SQLITE_OK && *memory != nullptr) state.guard.Watch(*memory, size);
  return rc;
}

int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
  FileState& state = State(file);
  if (state.privateIndex) return state.index.Lock();
  // Unlocks go through: what the connection held is given back.
  if (state.guard.Lost() && (flags & SQLITE_SHM_LOCK) != 0) return SQLITE_IOERR_SHMLOCK;
  return Base(file)->pMethods->xShmLock(Base(file), offset, count, flags);
}

void ShmBarrier(sqlite3_file* file) {
  FileState& state = State(file);
  if (state.privateIndex) return state.index.Barrier();
  Base(file)->pMethods->xShmBarrier(Base(file));
}

int ShmUnmap(sqlite3_file* file, int deleteFlag) {
  FileState& state = State(file);
  if (state.privateIndex) return state.index.Unmap();
  state.guard.Forget();
  // A lost index is left for the others to rebuild, never deleted.
  return Base(file)->pMethods->xShmUnmap(Base(file), state.guard.Lost() ? 0 : deleteFlag);
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
  return Base(file)->pMethods->xFetch(Base(file), offset, amount, pointer);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
  return Base(file)->pMethods->xUnfetch(Base(file), offset, pointer);
}

// One table per version of the base's methods: SQLite calls nothing that
// the version does not offer. A reader's private index needs version 2,
// which every base that can do WAL offers.
constexpr sqlite3_io_methods MethodsOfVersion(int version) {
  return {version,
          Close,
          Read,
          Write,
          Truncate,
          Sync,
          FileSize,
          Lock,
          Unlock,
          CheckReservedLock,
          FileControl,
          SectorSize,
          DeviceCharacteristics,
          version >= 2 ? ShmMap : nullptr,
          version >= 2 ? ShmLock : nullptr,
          version >= 2 ? ShmBarrier : nullptr,
          version >= 2 ? ShmUnmap : nullptr,
          version >= 3 ? Fetch : nullptr,
          version >= 3 ? Unfetch : nullptr};
}

constexpr std::array<sqlite3_io_methods, 3> Methods{MethodsOfVersion(1), MethodsOfVersion(2),
                                                    MethodsOfVersion(3)};

// A layer over one base VFS, registered under a name of its own. The few
// that a process needs are kept for its whole life: SQLite may use them
// until its last connection closes, after static objects are gone.
struct VfsLayer {
  sqlite3_vfs vfs;
  sqlite3_vfs* base;
  char name[96];
};

constexpr std::size_t MaxLayers = 4;
constinit std::array<VfsLayer, MaxLayers> layers{};
constinit std::size_t layerCount = 0;
constinit std::mutex layersMutex;

sqlite3_vfs* BaseOf(sqlite3_vfs* vfs) {
  return static_cast<VfsLayer*>(vfs->pAppData)->base;
}

int CannotOpen(int error) {
  errno = error;
  return SQLITE_CANTOPEN;
}

// The layer's own look at the database file before SQLite opens it.
int OpenDatabase(FileState& state, const char* path, int flags) {
  state.database = true;
  state.privateIndex = sqlite3_uri_boolean(path, PrivateIndexParameter, 0) != 0;
  constexpr int Always = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  const bool writing = (flags & SQLITE_OPEN_READWRITE) != 0 && !state.privateIndex;
  int fd = writing ? open(path, O_RDWR | Always) : -1;
  // SQLite too opens for reading what it may not write.
  if (fd < 0) fd = open(path, O_RDONLY | Always);
  if (fd < 0)
    return errno == ENOENT && (flags & SQLITE_OPEN_CREATE) != 0 ? SQLITE_OK : CannotOpen(errno);
  state.fd = fd;
  struct stat info {};
  if (fstat(fd, &info) != 0) return CannotOpen(errno);
  // A FIFO or a device in the file's place since it was looked at.
  if (!S_ISREG(info.st_mode)) return CannotOpen(ENXIO);
  // Called from SQLite: nothing may unwind into it.
  try {
    state.checked =
        CheckedName(path, {info.st_dev, info.st_ino}, {info.st_uid, info.st_gid, info.st_mode});
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR) state.notice.emplace(fd);
  return SQLITE_OK;
}

int Open(sqlite3_vfs* vfs, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs* base = BaseOf(vfs);
  LayerFile* layer = Layer(file);
  layer->io.pMethods = nullptr;
  layer->base = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + BaseOffset);
  layer->base->pMethods = nullptr;
  layer->state = new (reinterpret_cast<char*>(file) + StateOffset) FileState();
  FileState& state = *layer->state;
  int rc = SQLITE_OK;
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0 && path != nullptr) {
    rc = OpenDatabase(state, path, flags);
  } else if ((flags & SQLITE_OPEN_WAL) != 0 && path != nullptr) {
    state.wal = true;
    state.of = Layer(sqlite3_database_file_object(path))->state;
    // A reader who may not write makes nothing beside the file.
    if (state.of->privateIndex)
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  if (rc == SQLITE_OK) rc = base->xOpen(base, path, layer->base, flags, outFlags);
  // What the base made must be closed through the layer, whatever rc says.
  if (layer->base->pMethods == nullptr) {
    state.~FileState();
    return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
  }
  const int version = layer->base->pMethods->iVersion;
  const int offered = version < 1 ? 1 : version > 3 ? 3 : version;
  layer->io.pMethods = &Methods[static_cast<std::size_t>(offered) - 1];
  if (rc == SQLITE_OK && state.wal) state.fresh.Opened(path);
  return rc;
}

int Delete(sqlite3_vfs* vfs, const char* path, int syncDirectory) {
  return BaseOf(vfs)->xDelete(BaseOf(vfs), path, syncDirectory);
}

int Access(sqlite3_vfs* vfs, const char* path, int flags, int* result) {
  return BaseOf(vfs)->xAccess(BaseOf(vfs), path, flags, result);
}

int FullPathname(sqlite3_vfs* vfs, const char* path, int size, char* out) {
  return BaseOf(vfs)->xFullPathname(BaseOf(vfs), path, size, out);
}

void* DlOpen(sqlite3_vfs* vfs, const char* path) {
  return BaseOf(vfs)->xDlOpen(BaseOf(vfs), path);
}

void DlError(sqlite3_vfs* vfs, int size, char* message) {
  BaseOf(vfs)->xDlError(BaseOf(vfs), size, message);
}

void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
  return BaseOf(vfs)->xDlSym(BaseOf(vfs), library, symbol);
}

void DlClose(sqlite3_vfs* vfs, void* library) {
  BaseOf(vfs)->xDlClose(BaseOf(vfs), library);
}

int Randomness(sqlite3_vfs* vfs, int size, char* out) {
  return BaseOf(vfs)->xRandomness(BaseOf(vfs), size, out);
}

int Sleep(sqlite3_vfs* vfs, int microseconds) {
  return BaseOf(vfs)->xSleep(BaseOf(vfs), microseconds);
}

int CurrentTime(sqlite3_vfs* vfs, double* now) {
  return BaseOf(vfs)->xCurrentTime(BaseOf(vfs), now);
}

int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return BaseOf(vfs)->xGetLastError(BaseOf(vfs), size, out);
}

int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  return BaseOf(vfs)->xCurrentTimeInt64(BaseOf(vfs), now);
}

VfsLayer* LayerOver(sqlite3_vfs* base) {
  std::lock_guard lock(layersMutex);
  for (std::size_t i = 0; i < layerCount; ++i) {
    if (layers[i].base == base) return &layers[i];
  }
  if (layerCount == MaxLayers) return nullptr;
  // Before the first file of ours is opened.
  InstallCheckedOpens();
  VfsLayer& layer = layers[layerCount];
  std::snprintf(layer.name, sizeof layer.name, "recman-layer-%zu", layerCount);
  layer.base = base;
  sqlite3_vfs& vfs = layer.vfs;
  vfs.iVersion = base->iVersion >= 2 && base->xCurrentTimeInt64 != nullptr ? 2 : 1;
  vfs.szOsFile = static_cast<int>(BaseOffset) + base->szOsFile;
  vfs.mxPathname = base->mxPathname;
  vfs.zName = layer.name;
  vfs.pAppData = &layer;
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xDlOpen = base->xDlOpen != nullptr ? DlOpen : nullptr;
  vfs.xDlError = base->xDlError != nullptr ? DlError : nullptr;
  vfs.xDlSym = base->xDlSym != nullptr ? DlSym : nullptr;
  vfs.xDlClose = base->xDlClose != nullptr ? DlClose : nullptr;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = base->xGetLastError != nullptr ? GetLastError : nullptr;
  vfs.xCurrentTimeInt64 = vfs.iVersion >= 2 ? CurrentTimeInt64 : nullptr;
  if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
  ++layerCount;
  return &layer;
}

}  // namespace

std::string LayeredVfsName(const std::string& base) {
  sqlite3_vfs* found = sqlite3_vfs_find(base.empty() ? nullptr : base.c_str());
  // An unknown name is passed on, for SQLite to refuse.
  if (found == nullptr) return base;
  const VfsLayer* layer = LayerOver(found);
  // Without a layer (too many bases), the base itself: SQLite's own syncs.
  return layer != nullptr ? layer->name : found->zName;
}

}  // namespace recman
