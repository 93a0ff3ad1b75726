/*
 * Keeps the test settings in one process-wide object behind one mutex; setters replace a value and
 * getters return a copy, so what a caller holds does not change under a later setter.
 */
#include "internal/test_hooks.h"

#include <mutex>
#include <utility>

namespace recman::testhooks {
namespace {

struct Hooks {
  std::mutex mutex;
  std::string vfsName;
  std::optional<std::int64_t> fileSystemType;
  std::function<void()> beforePublish;
  bool linkPublish = false;
};

// Built on first use, which C++ makes thread-safe, so a hook may be set even during static
// initialization.
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

void SetVfsName(std::string name) {
  std::lock_guard lock(TheHooks().mutex);
  TheHooks().vfsName = std::move(name);
}

std::string VfsName() {
  std::lock_guard lock(TheHooks().mutex);
  return TheHooks().vfsName;
}

void SimulateFileSystemType(std::optional<std::int64_t> type) {
  std::lock_guard lock(TheHooks().mutex);
  TheHooks().fileSystemType = type;
}

std::optional<std::int64_t> SimulatedFileSystemType() {
  std::lock_guard lock(TheHooks().mutex);
  return TheHooks().fileSystemType;
}

void SetBeforePublish(std::function<void()> hook) {
  std::lock_guard lock(TheHooks().mutex);
  TheHooks().beforePublish = std::move(hook);
}

// The hook is copied under the lock and run after its release, as the mutex is not recursive: a
// hook that calls any setter here would otherwise deadlock.
void RunBeforePublish() {
  std::function<void()> hook;
  {
    std::lock_guard lock(TheHooks().mutex);
    hook = TheHooks().beforePublish;
  }
  if (hook) hook();
}

void ForceLinkPublish(bool force) {
  std::lock_guard lock(TheHooks().mutex);
  TheHooks().linkPublish = force;
}

bool LinkPublishForced() {
  std::lock_guard lock(TheHooks().mutex);
  return TheHooks().linkPublish;
}

}  // namespace recman::testhooks
