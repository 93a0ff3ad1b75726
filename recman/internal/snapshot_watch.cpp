/*
 * Counts the changes inotify reports on files and WALs, and tells a reader whether those counts
 * have moved since he last asked. One process-wide Notices holds the descriptor and a running
 * count for each watch, under a mutex. A SnapshotWatch keeps only its watch descriptors and the
 * counts it last saw, so several can share a watch without taking each other's news. Take reports
 * nothing until Start has succeeded.
 */
#include "internal/snapshot_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <map>
#include <mutex>

namespace recman {
namespace {

constexpr std::uint32_t Heard = IN_MODIFY;

class Notices {
 public:
  // Never destroyed: the engine of the process closes its files while
  // static objects are destroyed at its exit.
  static Notices& Instance() {
    static Notices* const notices = new Notices();
    return *notices;
  }

  int Add(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (!Ready()) return -1;
    const int watch = inotify_add_watch(fd_, path.c_str(), Heard);
    // inotify returns the same descriptor for a file already watched in this instance, so users
    // counts the holders: after two Adds of one file, the first Remove leaves the watch in place.
    if (watch >= 0) ++watches_[watch].users;
    return watch;
  }

  void Remove(int watch) {
    std::lock_guard lock(mutex_);
    if (!Ready()) return;
    const auto found = watches_.find(watch);
    if (found == watches_.end() || --found->second.users > 0) return;
    watches_.erase(found);
    inotify_rm_watch(fd_, watch);
  }

  // The count of words heard on watch so far, and the queue's overflows.
  std::uint64_t Count(int watch, std::uint64_t& overflows) {
    std::lock_guard lock(mutex_);
    Drain();
    overflows = overflows_;
    const auto found = watches_.find(watch);
    return found != watches_.end() ? found->second.heard : 0;
  }

 private:
  struct Watch {
    int users = 0;
    std::uint64_t heard = 0;
  };

  // A child made by fork shares its parent's instance: it makes its own.
  bool Ready() {
    if (fd_ >= 0 && pid_ == getpid()) return true;
    watches_.clear();
    pid_ = getpid();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return fd_ >= 0;
  }

  void Drain() {
    if (!Ready()) return;
    alignas(inotify_event) std::array<char, 8192> events{};
    for (;;) {
      // The descriptor does not block: an empty queue makes read return -1, which ends the loop.
      const ssize_t got = read(fd_, events.data(), events.size());
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
        if ((event->mask & IN_Q_OVERFLOW) != 0) ++overflows_;
        // An overflow event carries descriptor -1 and matches no entry here, and events still
        // queued for a removed watch are passed over.
        if (const auto found = watches_.find(event->wd); found != watches_.end())
          ++found->second.heard;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  std::mutex mutex_;
  int fd_ = -1;
  pid_t pid_ = 0;
  std::map<int, Watch> watches_;
  std::uint64_t overflows_ = 0;
};

}  // namespace

SnapshotWatch::~SnapshotWatch() {
  Stop();
}

void SnapshotWatch::Stop() {
  for (int* watch : {&file_, &wal_}) {
    if (*watch >= 0) Notices::Instance().Remove(*watch);
    *watch = -1;
  }
}

bool SnapshotWatch::Start(int fd, const std::string& path) {
  Stop();
  Notices& notices = Notices::Instance();
  file_ = notices.Add("/proc/self/fd/" + std::to_string(fd));
  if (file_ < 0) file_ = notices.Add(path);
  if (file_ < 0) return false;
  // The watch may be shared and already have a count, so the present one is the baseline, not 0.
  fileSeen_ = notices.Count(file_, overflowsSeen_);
  return true;
}

void SnapshotWatch::WatchWal(const std::string& path) {
  Notices& notices = Notices::Instance();
  if (wal_ >= 0) notices.Remove(wal_);
  wal_ = path.empty() ? -1 : notices.Add(path);
  std::uint64_t ignored = 0;
  walSeen_ = wal_ >= 0 ? notices.Count(wal_, ignored) : 0;
}

SnapshotWatch::Changes SnapshotWatch::Take() {
  Changes changes;
  if (file_ < 0) return changes;
  Notices& notices = Notices::Instance();
  std::uint64_t overflows = 0;
  const std::uint64_t file = notices.Count(file_, overflows);
  // A lost word may have been any word.
  changes.rewritten = file != fileSeen_ || overflows != overflowsSeen_;
  fileSeen_ = file;
  overflowsSeen_ = overflows;
  if (wal_ >= 0) {
    // An overflow first drained here is not stored in overflowsSeen_, so the next Take still
    // reports it as rewritten.
    const std::uint64_t wal = notices.Count(wal_, overflows);
    changes.committed = wal != walSeen_;
    walSeen_ = wal;
  }
  return changes;
}

}  // namespace recman
