// A child started with posix_spawn: where and with what environment it
// starts, and what its descriptors are. No GoogleTest here, so that the
// benchmarks share it.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Where a child starts and what it inherits of this process.
struct ChildSetting {
  // NAME=value entries added to this process's environment, or the whole of
  // the child's when exactEnvironment is set.
  std::vector<std::string> environment;
  bool exactEnvironment = false;
  // The child's working folder; empty: this process's.
  std::string folder;

  // This process's environment with the extra entries, in its folder.
  static ChildSetting Adding(std::vector<std::string> extra);
  // Exactly environment and nothing of this process's, in folder.
  static ChildSetting Exactly(std::vector<std::string> environment, std::string folder = "");
};

// The file actions of one spawn, released with it.
class SpawnActions {
 public:
  SpawnActions();
  ~SpawnActions();
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  // The child's descriptor target becomes a copy of fd.
  void Dup(int fd, int target);
  // The child's descriptor target is path opened with flags.
  void Open(int target, const std::string& path, int flags, mode_t mode = 0);
  // The child starts in folder; nothing when it is empty.
  void ChangeFolder(const std::string& folder);

  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Starts argv[0], a path, with the setting's environment, after the actions
// and then the change to the setting's folder: 0 with pid set, or the error
// number.
int Spawn(std::vector<std::string> argv, const ChildSetting& setting, SpawnActions& actions,
          pid_t& pid);

// Waits for the child's end, looking every poll: its exit status, or 128 +
// the signal that ended it, or -1 when it is no child of this process;
// none while it still runs after timeout.
std::optional<int> WaitForEnd(pid_t pid, std::chrono::milliseconds timeout,
                              std::chrono::microseconds poll = std::chrono::milliseconds(10));

}  // namespace testsupport
