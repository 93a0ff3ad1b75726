#include "tests/support/effective_user.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace testsupport {
namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// A test process that could not take root's group back would go on as
// another group: it stops instead.
void RootGroupAgain() {
  if (setresgid(static_cast<gid_t>(-1), 0, static_cast<gid_t>(-1)) != 0) abort();
}

}  // namespace

ScopedUnprivilegedUser::ScopedUnprivilegedUser() {
  if (geteuid() != 0) return;
  // Group first: without root the group can no longer change.
  if (setresgid(static_cast<gid_t>(-1), NoGroup, static_cast<gid_t>(-1)) != 0) {
    holds_ = false;
    return;
  }
  if (setresuid(static_cast<uid_t>(-1), Nobody, static_cast<uid_t>(-1)) != 0) {
    RootGroupAgain();
    holds_ = false;
    return;
  }
  switched_ = true;
}

ScopedUnprivilegedUser::~ScopedUnprivilegedUser() {
  if (!switched_) return;
  // The saved user id is still root's, so root comes back.
  if (setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)) == 0) RootGroupAgain();
}

SharedDir::SharedDir() {
  std::string pattern = "/tmp/vellumcraft-shared-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  chmod(path_.c_str(), 0777);
}

SharedDir::~SharedDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
