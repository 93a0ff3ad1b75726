#include "internal/fresh_wal.h"

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <vector>

namespace recman {
namespace {

// The WAL header, which SQLite writes alone at offset 0 and then syncs.
constexpr int WalHeaderSize = 32;

struct Made {
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
};

bool StillAsMade(const char* path, const Made& made) {
  struct stat now {};
  // Any write or truncation since, by anyone, changes the time of change.
  return stat(path, &now) == 0 && now.st_dev == made.device && now.st_ino == made.inode &&
         now.st_size == 0 && now.st_ctim.tv_sec == made.changed.tv_sec &&
         now.st_ctim.tv_nsec == made.changed.tv_nsec;
}

class FreshNotes {
 public:
  void Note(const struct stat& made) {
    std::lock_guard lock(mutex_);
    notes_.push_back({made.st_dev, made.st_ino, made.st_ctim});
  }

  // Takes the note of the WAL at path, which one connection claims, just
  // after SQLite opened it. SQLite running as root gives it the file's
  // owner, which changes its time of change: the time seen now is the one
  // the first write must still find.
  bool Claim(const char* path, Made& claimed) {
    struct stat now {};
    if (stat(path, &now) != 0 || now.st_size != 0) return false;
    std::lock_guard lock(mutex_);
    for (auto note = notes_.begin(); note != notes_.end(); ++note) {
      if (note->device != now.st_dev || note->inode != now.st_ino) continue;
      notes_.erase(note);
      claimed = {now.st_dev, now.st_ino, now.st_ctim};
      return true;
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<Made> notes_;
};

FreshNotes& Notes() {
  static FreshNotes notes;
  return notes;
}

// The layer's file: the base's file follows it in the same allocation.
struct LayerFile {
  sqlite3_file io;  // the layer's methods
  sqlite3_file* base;
  const char* path;
  bool fresh;           // a WAL noted fresh, not written by this connection yet
  bool headerUnsynced;  // its header was the last write
  Made made;
};

constexpr std::size_t BaseOffset = (sizeof(LayerFile) + 15) / 16 * 16;

LayerFile* Layer(sqlite3_file* file) {
  return reinterpret_cast<LayerFile*>(file);
}

sqlite3_file* Base(sqlite3_file* file) {
  return Layer(file)->base;
}

int Close(sqlite3_file* file) {
  return Base(file)->pMethods->xClose(Base(file));
}

int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  return Base(file)->pMethods->xRead(Base(file), data, amount, offset);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  LayerFile* layer = Layer(file);
  bool header = false;
  if (layer->fresh) {
    layer->fresh = false;
    header = offset == 0 && amount == WalHeaderSize && StillAsMade(layer->path, layer->made);
  }
  layer->headerUnsynced = false;
  const int rc = layer->base->pMethods->xWrite(layer->base, data, amount, offset);
  layer->headerUnsynced = header && rc == SQLITE_OK;
  return rc;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  Layer(file)->fresh = false;
  Layer(file)->headerUnsynced = false;
  return Base(file)->pMethods->xTruncate(Base(file), size);
}

int Sync(sqlite3_file* file, int flags) {
  LayerFile* layer = Layer(file);
  // The sync right after the header of a WAL that held nothing: the
  // commit's sync, next, takes the header with the frames.
  if (layer->headerUnsynced) {
    layer->headerUnsynced = false;
    return SQLITE_OK;
  }
  return layer->base->pMethods->xSync(layer->base, flags);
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
  return Base(file)->pMethods->xFileControl(Base(file), operation, argument);
}

int SectorSize(sqlite3_file* file) {
  return Base(file)->pMethods->xSectorSize(Base(file));
}

int DeviceCharacteristics(sqlite3_file* file) {
  return Base(file)->pMethods->xDeviceCharacteristics(Base(file));
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
  return Base(file)->pMethods->xShmMap(Base(file), region, size, extend, memory);
}

int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
  return Base(file)->pMethods->xShmLock(Base(file), offset, count, flags);
}

void ShmBarrier(sqlite3_file* file) {
  Base(file)->pMethods->xShmBarrier(Base(file));
}

int ShmUnmap(sqlite3_file* file, int deleteFlag) {
  return Base(file)->pMethods->xShmUnmap(Base(file), deleteFlag);
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
  return Base(file)->pMethods->xFetch(Base(file), offset, amount, pointer);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
  return Base(file)->pMethods->xUnfetch(Base(file), offset, pointer);
}

// One table per version of the base's methods: SQLite calls nothing that
// the version does not offer.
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

int Open(sqlite3_vfs* vfs, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs* base = BaseOf(vfs);
  LayerFile* layer = Layer(file);
  layer->io.pMethods = nullptr;
  layer->base = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + BaseOffset);
  layer->path = path;
  layer->fresh = false;
  layer->headerUnsynced = false;
  layer->made = {};
  const int rc = base->xOpen(base, path, layer->base, flags, outFlags);
  // What the base made must be closed through the layer, whatever rc says.
  if (layer->base->pMethods == nullptr) return rc;
  const int version = layer->base->pMethods->iVersion;
  const int offered = version < 1 ? 1 : version > 3 ? 3 : version;
  layer->io.pMethods = &Methods[static_cast<std::size_t>(offered) - 1];
  if (rc == SQLITE_OK && (flags & SQLITE_OPEN_WAL) != 0 && path != nullptr)
    layer->fresh = Notes().Claim(path, layer->made);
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
  VfsLayer& layer = layers[layerCount];
  std::snprintf(layer.name, sizeof layer.name, "recman-fresh-wal-%zu", layerCount);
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

void NoteFreshWal(const struct stat& made) {
  Notes().Note(made);
}

std::string VfsWithFreshWals(const std::string& base) {
  sqlite3_vfs* found = sqlite3_vfs_find(base.empty() ? nullptr : base.c_str());
  // An unknown name is passed on, for SQLite to refuse.
  if (found == nullptr) return base;
  const VfsLayer* layer = LayerOver(found);
  // Without a layer (too many bases), the base itself: SQLite's own syncs.
  return layer != nullptr ? layer->name : found->zName;
}

}  // namespace recman
