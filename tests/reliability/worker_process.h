// A reliability worker (worker_main.cpp) in its own process; its lines come
// back over a pipe, and it may be killed at any moment or end by itself.
#pragma once

#include <string>
#include <vector>

#include "tests/support/line_child.h"

namespace reliability {

class WorkerProcess : public testsupport::LineChild {
 public:
  // arguments follow the program name; environment entries are NAME=value
  // added to this process's own. The program is the reliability worker
  // unless another is named.
  explicit WorkerProcess(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         const std::string& program = "");
};

}  // namespace reliability
