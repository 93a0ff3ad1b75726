/*
 * Turns a ChildSetting and a list of file actions into one posix_spawn call, and watches for a
 * child's end without blocking in waitpid. The caller fills SpawnActions first; Spawn then appends
 * the folder change and builds null-ended pointer arrays into strings that live until the call
 * returns.
 */
#include "tests/support/spawn_arguments.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace testsupport {
namespace {

// This process's environment, then the extra NAME=value entries.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e)
    environment.emplace_back(*e);
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

// Pointers to each string's characters, then a null; valid while strings
// live unchanged.
std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildSetting ChildSetting::Adding(std::vector<std::string> extra) {
  return ChildSetting{std::move(extra), false, ""};
}

ChildSetting ChildSetting::Exactly(std::vector<std::string> environment, std::string folder) {
  return ChildSetting{std::move(environment), true, std::move(folder)};
}

SpawnActions::SpawnActions() {
  posix_spawn_file_actions_init(&actions_);
}

SpawnActions::~SpawnActions() {
  posix_spawn_file_actions_destroy(&actions_);
}

void SpawnActions::Dup(int fd, int target) {
  // The copy made by dup2 lacks close-on-exec, so a pipe opened with O_CLOEXEC reaches the program
  // under target alone.
  posix_spawn_file_actions_adddup2(&actions_, fd, target);
}

void SpawnActions::Open(int target, const std::string& path, int flags, mode_t mode) {
  posix_spawn_file_actions_addopen(&actions_, target, path.c_str(), flags, mode);
}

void SpawnActions::ChangeFolder(const std::string& folder) {
  // A change to an empty path would fail, and the spawn with it.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
}

int Spawn(std::vector<std::string> argv, const ChildSetting& setting, SpawnActions& actions,
          pid_t& pid) {
  if (argv.empty()) return EINVAL;
  std::vector<std::string> environment =
      setting.exactEnvironment ? setting.environment : EnvironmentWith(setting.environment);
  // Coming last, the change leaves relative paths given to Open in this process's folder, while a
  // relative argv[0] is looked up in the new one.
  actions.ChangeFolder(setting.folder);
  const std::vector<char*> args = NullTerminated(argv);
  const std::vector<char*> envp = NullTerminated(environment);
  return posix_spawn(&pid, args[0], actions.Get(), nullptr, args.data(), envp.data());
}

std::optional<int> WaitForEnd(pid_t pid, std::chrono::milliseconds timeout,
                              std::chrono::microseconds poll) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    // This reaps the child, so a later call cannot get its status again; the caller has to keep
    // it.
    if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (ended < 0 && errno != EINTR) return -1;
    // Tested after the look, so a timeout of 0 still looks once; 25 ms with a 10 ms poll looks at
    // about 0, 10, 20 and 30 ms.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace testsupport
