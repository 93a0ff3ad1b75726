// Opens by someone other than root, for whom the files' permissions hold.
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_modes.h"
#include "tests/support/engine_file.h"
#include "tests/support/line_child.h"

namespace reliability {

using testsupport::SayToParent;

// Root passes every permission check; the files' modes only hold for
// someone else.
bool DropPrivileges() {
  constexpr uid_t Nobody = 65534;
  constexpr gid_t NoGroup = 65534;
  if (geteuid() != 0) return true;
  // A second user of the tests' own, when they need two; a group shared by
  // colleagues, when they need one.
  const char* chosen = std::getenv("VELLUMCRAFT_WORKER_USER");
  const char* group = std::getenv("VELLUMCRAFT_WORKER_GROUP");
  const uid_t user = chosen != nullptr ? static_cast<uid_t>(std::stoul(chosen)) : Nobody;
  const gid_t primary = group != nullptr ? static_cast<gid_t>(std::stoul(group)) : NoGroup;
  // A process that changed who it is may not be traced, which
  // LeakSanitizer must do to check it at the end.
  return setgroups(group != nullptr ? 1 : 0, &primary) == 0 &&
         setresgid(primary, primary, primary) == 0 && setresuid(user, user, user) == 0 &&
         geteuid() == user && prctl(PR_SET_DUMPABLE, 1) == 0;
}

int RunUnprivileged(const std::string& path) {
  if (!DropPrivileges()) {
    SayToParent("fail drop");
    return 3;
  }
  SayToParent("user " + std::to_string(geteuid()));
  OpenInEveryMode(path);
  return 0;
}

void OpenInEveryMode(const std::string& path) {
  for (const std::int8_t mode :
       std::array<std::int8_t, 3>{BTR_MODE_NORMAL, BTR_MODE_READ_ONLY, BTR_MODE_EXCLUSIVE}) {
    testsupport::EngineFile file;
    const std::int16_t opened = file.Open(path, mode);
    SayToParent("open " + std::to_string(mode) + " " + std::to_string(opened));
    if (opened != BTR_SUCCESS) continue;
    SayToParent("insert " + std::to_string(file.InsertRecord(RecordFor(1000, 1))));
    int records = 0;
    file.ForEachRecord([&](std::span<const std::uint8_t>) { return ++records < 100000; });
    SayToParent("records " + std::to_string(records));
    SayToParent("close " + std::to_string(file.Close()));
  }
}

}  // namespace reliability
