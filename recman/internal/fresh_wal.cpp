#include "internal/fresh_wal.h"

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
  device_ = made.device;
  inode_ = made.inode;
  changed_ = made.changed;
}

void FreshWal::Writing(int amount, sqlite3_int64 offset) {
  header_ = false;
  if (fresh_) {
    fresh_ = false;
    struct stat now {};
    // Any write or truncation since, by anyone, changes the time of change.
    header_ = offset == 0 && amount == WalHeaderSize && stat(path_, &now) == 0 &&
              now.st_dev == device_ && now.st_ino == inode_ && now.st_size == 0 &&
              now.st_ctim.tv_sec == changed_.tv_sec && now.st_ctim.tv_nsec == changed_.tv_nsec;
  }
  headerUnsynced_ = false;
}

bool FreshWal::LeaveOutSync() {
  const bool leave = headerUnsynced_;
  headerUnsynced_ = false;
  return leave;
}

}  // namespace recman
