/*
 * Runs a worker as someone other than root and turns the lines it prints into a result. The folder
 * and ownership helpers prepare files which that user can reach. The opens happen in a child
 * process, so the caller keeps its own user id.
 */
#include "tests/reliability/unprivileged.h"

#include <stdlib.h>
#include <unistd.h>

#include "tests/reliability/worker_process.h"

namespace reliability {

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

}  // namespace

ReachableDir::ReachableDir() {
  std::string pattern = "/tmp/vellumcraft-permissions-XXXXXX";
  // mkdtemp writes the chosen name over the X's; on failure path_ stays empty, and the destructor
  // then removes nothing.
  if (mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  std::error_code ignored;
  // mkdtemp creates the folder 0700, which would keep the worker's user out.
  fs::permissions(path_, fs::perms(0755), ignored);
}

ReachableDir::~ReachableDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Without this an unprivileged run could not remove what it made read-only.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // Each folder is widened before the iterator descends into it on its next step.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

bool GiveToWorker(const fs::path& path, unsigned user) {
  return geteuid() != 0 ||
         lchown(path.c_str(), user != 0 ? static_cast<uid_t>(user) : Nobody, NoGroup) == 0;
}

std::vector<std::string> WorkerEnvironment(unsigned user, unsigned group) {
  std::vector<std::string> environment;
  if (user != 0) environment.push_back("VELLUMCRAFT_WORKER_USER=" + std::to_string(user));
  if (group != 0) environment.push_back("VELLUMCRAFT_WORKER_GROUP=" + std::to_string(group));
  return environment;
}

std::string WorkerUser() {
  return std::to_string(geteuid() == 0 ? Nobody : geteuid());
}

UnprivilegedOpens OpenAsAnotherUser(const std::string& path, unsigned user) {
  WorkerProcess worker({"unprivileged", path}, WorkerEnvironment(user));
  UnprivilegedOpens run;
  run.exitStatus = worker.Wait();
  for (const std::string& line : worker.RemainingLines()) {
    if (line.rfind("user ", 0) == 0) {
      run.user = line.substr(5);
    } else if (line.rfind("open ", 0) == 0) {
      const int mode = std::stoi(line.substr(5));
      // For "open -4 84", stoi stops at the space and gives -4, so slot 2 takes the 84 after the
      // last space.
      const std::size_t slot = mode == 0 ? 0 : mode == -2 ? 1 : 2;
      run.opens[slot] = static_cast<std::int16_t>(std::stoi(line.substr(line.rfind(' ') + 1)));
    } else {
      run.other.push_back(line);
    }
  }
  return run;
}

}  // namespace reliability
