// A colleague who may only read the file, waiting for the names of its WAL
// and index to be freed: the moment either is deleted, he moves his own in,
// a WAL forged with plain SQLite from a copy of the file (record number
// named "FORGED") and an index of zeros, both writable by anyone.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/reliability/worker_modes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/line_child.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using testsupport::SayToParent;

struct Planting {
  std::string name;      // f.err-wal or f.err-shm
  std::string contents;  // what he lays there
  std::string spare;     // a copy ready to move in
  int count = 0;
};

bool Ready(const std::string& folder, Planting& planting) {
  planting.spare = folder + "/.planted-" + planting.name;
  testsupport::WriteAll(planting.spare, planting.contents);
  return chmod(planting.spare.c_str(), 0666) == 0;
}

// rename and not link: the name is taken whole, with its bytes already in.
// In a sticky folder it fails while the owner's file still has the name.
bool MoveIn(const std::string& folder, Planting& planting) {
  if (rename(planting.spare.c_str(), (folder + "/" + planting.name).c_str()) != 0) return false;
  ++planting.count;
  Ready(folder, planting);
  return true;
}

// Removes what he laid under the name, and nothing of anyone else's.
void TakeBack(const std::string& folder, const Planting& planting) {
  const std::string name = folder + "/" + planting.name;
  struct stat info {};
  if (lstat(name.c_str(), &info) == 0 && info.st_uid == geteuid()) unlink(name.c_str());
}

}  // namespace

int RunPlanter(const std::string& path, std::int16_t number) {
  const fs::path file(path);
  const std::string folder = file.parent_path().string();
  // The forger leaves his WAL beside the file; it is taken from there.
  if (const int forged = RunForger(path, number); forged != 0) return forged;
  std::array<Planting, 2> plantings{
      Planting{file.filename().string() + "-wal", testsupport::ReadAll(path + "-wal"), "", 0},
      Planting{file.filename().string() + "-shm", std::string(32768, '\0'), "", 0}};
  TakeBack(folder, plantings[0]);
  for (Planting& planting : plantings) {
    if (!Ready(folder, planting)) {
      SayToParent("fail ready");
      return 3;
    }
  }
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_DELETE | IN_MOVED_FROM) < 0) {
    SayToParent("fail watch");
    return 3;
  }
  SayToParent("ready");
  std::array<pollfd, 2> waits{{{watch, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
  std::string input;
  for (;;) {
    if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) return 3;
    if ((waits[0].revents & POLLIN) != 0) {
      alignas(inotify_event) std::array<char, 4096> events{};
      const ssize_t got = read(watch, events.data(), events.size());
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
        for (Planting& planting : plantings) {
          if (event->len == 0 || planting.name != event->name) continue;
          MoveIn(folder, planting);
          // The WAL's name is freed a moment after the index's: he tries for
          // it at once rather than wait for the word.
          if (&planting == &plantings[1]) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
            while (std::chrono::steady_clock::now() < until && !MoveIn(folder, plantings[0])) {
            }
          }
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if ((waits[1].revents & (POLLIN | POLLHUP)) != 0) {
      std::array<char, 256> bytes{};
      const ssize_t got = read(STDIN_FILENO, bytes.data(), bytes.size());
      if (got <= 0) break;
      input.append(bytes.data(), static_cast<std::size_t>(got));
      for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
        const std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        if (line != "reset") continue;
        for (const Planting& planting : plantings)
          TakeBack(folder, planting);
        // His own removals are no freed name to move into.
        std::array<char, 4096> ignored{};
        while (read(watch, ignored.data(), ignored.size()) > 0) {
        }
        SayToParent("reset " + std::to_string(plantings[0].count) + " " +
                    std::to_string(plantings[1].count));
      }
    }
  }
  for (const Planting& planting : plantings)
    unlink(planting.spare.c_str());
  return 0;
}

}  // namespace reliability
