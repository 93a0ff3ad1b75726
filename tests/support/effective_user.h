// Runs part of a test as someone for whom file permissions hold: when the
// tests run as root, the effective user and group become nobody (65534) for
// the scope's lifetime, and root comes back after. Checks made with the
// effective ids (open, faccessat with AT_EACCESS) then answer as for nobody.
#pragma once

#include <string>

namespace testsupport {

class ScopedUnprivilegedUser {
 public:
  ScopedUnprivilegedUser();
  ~ScopedUnprivilegedUser();
  ScopedUnprivilegedUser(const ScopedUnprivilegedUser&) = delete;
  ScopedUnprivilegedUser& operator=(const ScopedUnprivilegedUser&) = delete;

  // False when the switch failed; the scope then changed nothing.
  bool Holds() const { return holds_; }

 private:
  bool switched_ = false;
  bool holds_ = true;
};

// A fresh folder under /tmp that anyone may write (0777), removed with
// everything in it, whoever made what inside.
class SharedDir {
 public:
  SharedDir();
  ~SharedDir();
  SharedDir(const SharedDir&) = delete;
  SharedDir& operator=(const SharedDir&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testsupport
