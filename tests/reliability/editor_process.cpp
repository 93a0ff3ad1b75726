/*
 * Starts a program as a child process with its own environment and log, and follows it until it
 * ends. The end is stored once in ended_, which WaitFor fills and which Ended and Kill rely on.
 * OpenFile asks the kernel, not the program, which file is open.
 */
#include "tests/reliability/editor_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/support/spawn_arguments.h"

namespace reliability {

// The folder is resolved first because OpenFile compares it with paths from /proc, which have no
// symbolic links in them.
EditorProcess::EditorProcess(const std::string& program, const std::string& folder,
                             const std::string& display, const std::string& log)
    : folder_(std::filesystem::canonical(folder).string()) {
  testsupport::SpawnActions actions;
  actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
  actions.Open(STDOUT_FILENO, log, O_WRONLY | O_CREAT | O_APPEND, 0600);
  actions.Open(STDERR_FILENO, log, O_WRONLY | O_CREAT | O_APPEND, 0600);
  // A home of its own: no desktop setting of the machine's user plays a part.
  const testsupport::ChildSetting setting = testsupport::ChildSetting::Exactly(
      {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "HOME=" + folder_, "XDG_RUNTIME_DIR=" + folder_,
       "PATH=/usr/bin:/bin"},
      folder_);
  const int spawned = testsupport::Spawn({program}, setting, actions, pid_);
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  }
}

EditorProcess::~EditorProcess() {
  Kill();
}

std::optional<int> EditorProcess::Ended() {
  return WaitFor(0);
}

std::optional<int> EditorProcess::WaitFor(int timeoutMs) {
  if (!ended_ && pid_ > 0)
    ended_ = testsupport::WaitForEnd(pid_, std::chrono::milliseconds(timeoutMs));
  return ended_;
}

void EditorProcess::Kill() {
  // After the end has been collected, the system may give the pid to another process, so no signal
  // is sent then.
  if (pid_ <= 0 || ended_) return;
  kill(pid_, SIGKILL);
  WaitFor(10000);
}

std::optional<std::string> EditorProcess::OpenFile() const {
  std::error_code error;
  const std::filesystem::path descriptors = "/proc/" + std::to_string(pid_) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (error) continue;
    // The extension must match exactly: "BTRIEVE.ERR-wal" has the extension ".ERR-wal" and is
    // passed over.
    if (target.parent_path() == folder_ && target.extension() == ".ERR") return target.string();
  }
  return std::nullopt;
}

}  // namespace reliability
