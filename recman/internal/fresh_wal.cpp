#include "internal/fresh_wal.h"

#include <algorithm>
#include <cstring>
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

}  // namespace

void NoteFreshWal(const struct stat& made) {
  Notes().Note(made);
}

void FreshWal::Opened(const char* path) {
  path_ = path;
  Made made;
  fresh_ = path != nullptr && Notes().Claim(path, made);
  made_ = fresh_;
  synced_ = false;
  end_ = extent_ = 0;
  device_ = made.device;
  inode_ = made.inode;
  changed_ = made.changed;
}

void FreshWal::Writing(const void* data, int amount, sqlite3_int64 offset) {
  firstHeader_ = false;
  if (fresh_) {
    fresh_ = false;
    struct stat now {};
    // Any write or truncation since, by anyone, changes the time of change.
    firstHeader_ = offset == 0 && amount == WalHeaderSize && stat(path_, &now) == 0 &&
                   now.st_dev == device_ && now.st_ino == inode_ && now.st_size == 0 &&
                   now.st_ctim.tv_sec == changed_.tv_sec && now.st_ctim.tv_nsec == changed_.tv_nsec;
    // A WAL someone else wrote into first is not all this connection's.
    made_ = firstHeader_;
  }
  if (offset == 0 && amount == WalHeaderSize) std::memcpy(written_, data, WalHeaderSize);
  end_ = offset + amount;
  headerUnsynced_ = false;
  synced_ = false;
}

void FreshWal::Written(bool done) {
  headerUnsynced_ = firstHeader_ && done;
  if (done) extent_ = std::max(extent_, end_);
}

bool FreshWal::LeaveOutSync(sqlite3_file* wal) {
  if (headerUnsynced_) {
    headerUnsynced_ = false;
    return true;
  }
  if (!synced_) return false;
  sqlite3_int64 size = 0;
  unsigned char header[WalHeaderSize] = {};
  return wal->pMethods->xFileSize(wal, &size) == SQLITE_OK && size == end_ &&
         wal->pMethods->xRead(wal, header, WalHeaderSize, 0) == SQLITE_OK &&
         std::memcmp(header, written_, WalHeaderSize) == 0;
}

}  // namespace recman
