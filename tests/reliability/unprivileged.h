// Opens made by someone other than root, for whom the files' permissions
// hold: the worker drops to nobody (65534) when the tests run as root, and
// stays who it is otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace reliability {

// A fresh folder under /tmp, which anyone may pass through whatever TMPDIR
// is, open to all for reading (0755); removed with everything in it.
class ReachableDir {
 public:
  ReachableDir();
  ~ReachableDir();
  ReachableDir(const ReachableDir&) = delete;
  ReachableDir& operator=(const ReachableDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A second user for the tests that need two besides root: the owner of a
// file that nobody may only read.
inline constexpr unsigned OwnerUser = 65533;
// A colleague of the owner's for a folder they share through a group, and
// that group; neither is in the system's user database.
inline constexpr unsigned ColleagueUser = 65532;
inline constexpr unsigned SharedGroup = 65531;

// Makes path the worker's own (nobody's when root runs the tests, or user's
// when given); false when that failed.
bool GiveToWorker(const std::filesystem::path& path, unsigned user = 0);
// The user id the worker says it runs as.
std::string WorkerUser();

struct UnprivilegedOpens {
  int exitStatus = -1;
  std::string user;
  // Open modes 0 (normal), -2 (read-only) and -4 (exclusive); -1 not said.
  std::array<std::int16_t, 3> opens{-1, -1, -1};
  std::vector<std::string> other;  // the insert, records and close lines
};

// A line the workers say: what was done and the status it answered, or a
// count ("insert 46", "records 30").
inline std::string Said(const std::string& what, long value) {
  return what + " " + std::to_string(value);
}

// The worker's "unprivileged" run on path, as nobody or as user.
UnprivilegedOpens OpenAsAnotherUser(const std::string& path, unsigned user = 0);
// What the worker needs in its environment to run as user (0: nobody), in
// group alone when one is given (else nogroup).
std::vector<std::string> WorkerEnvironment(unsigned user, unsigned group = 0);

}  // namespace reliability
