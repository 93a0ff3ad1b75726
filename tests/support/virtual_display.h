// A virtual X display of its own for a test or a benchmark run: Xvfb on a
// display number the server picks itself, 1024x768 in 24-bit colour, no
// TCP, its messages dropped. It ends with SIGTERM, so that the server
// removes its socket and lock file.
#pragma once

#include <memory>
#include <string>

#include "tests/support/timed_child.h"

namespace testsupport {

class VirtualDisplay {
 public:
  // Not running when there is no Xvfb on PATH, or it names no display
  // within 20 s.
  VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Running() const { return !name_.empty(); }
  // ":N"
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<TimedChild> server_;
  std::string name_;
};

}  // namespace testsupport
