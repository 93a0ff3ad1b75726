// A file on read-only media, where nothing can be made beside it: a file
// system of the worker's own mount namespace, so that no one else sees it.
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/worker_modes.h"
#include "tests/support/line_child.h"

namespace reliability {

int RunReadOnlyMedia(const std::string& folder) {
  using testsupport::SayToParent;
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("media", folder.c_str(), "tmpfs", 0, "size=4m") != 0) {
    SayToParent("fail mount");
    return 3;
  }
  const std::string path = folder + "/f.err";
  if (MakeFileOfRecords(path, 30) != BTR_SUCCESS ||
      mount("media", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    SayToParent("fail read-only");
    return 3;
  }
  OpenInEveryMode(path);
  const auto entries = std::distance(std::filesystem::directory_iterator(folder),
                                     std::filesystem::directory_iterator());
  SayToParent("entries " + std::to_string(entries));
  return 0;
}

}  // namespace reliability
