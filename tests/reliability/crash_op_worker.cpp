// The crash operation: one write under a fault plan armed once the file is
// open, so that the plan's call count starts with the operation itself.
#include <cstdlib>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/worker_modes.h"
#include "tests/support/engine_file.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/line_child.h"

namespace reliability {

using testsupport::SayToParent;

// The test knows each operation's effects by the same names.
int RunCrashOperation(const std::string& path, const std::string& name) {
  // The fault layer goes in under an empty plan, so the I/O of Open passes without a fault.
  faultvfs::Install();
  faultvfs::SetPlan({});
  faultvfs::Plan plan;
  if (const char* text = std::getenv("VELLUMCRAFT_FAULT");
      text == nullptr || !faultvfs::ParsePlan(text, plan)) {
    SayToParent("no plan");
    return 2;
  }
  // Create and replace make the file themselves, so for them the handle is neither opened here nor
  // closed at the end.
  const bool creating = name == "create" || name == "replace";
  EngineFile file;
  if (!creating) {
    if (const std::int16_t status = file.Open(path); status != BTR_SUCCESS) {
      SayToParent("fail open " + std::to_string(status));
      return 3;
    }
  }
  SayToParent("ready");
  faultvfs::SetPlan(plan);
  std::int16_t status = 0;
  if (name == "insert") {
    // These records must match the effects the campaign test lists: 'I', 100, 2 here is "I100:2"
    // there. If only one side changed, a finished operation would be reported as half done.
    status = DoOperation(file, {{'I', 100, 2}});
  } else if (name == "update") {
    status = DoOperation(file, {{'U', 5, 2}});
  } else if (name == "delete") {
    status = DoOperation(file, {{'D', 6, 0}});
  } else if (name == "transaction") {
    status = DoOperation(file, {{'I', 101, 2}, {'U', 7, 2}, {'D', 8, 0}});
  } else if (creating) {
    status = testsupport::Create(path, testsupport::CreateBuffer(testsupport::ErrorFileSpec()),
                                 name == "create" ? BTR_CREATE_KEEP_EXISTING : BTR_CREATE_REPLACE);
  } else {
    SayToParent("unknown " + name);
    return 2;
  }
  if (status != BTR_SUCCESS) {
    SayToParent("fail " + std::to_string(status));
    return 3;
  }
  // Said before Close, while the plan is still armed. A crash at an I/O call inside Close
  // therefore comes after the acknowledgement, and the test then counts a missing operation as
  // lost.
  SayToParent("ack");
  if (!creating) {
    if (const std::int16_t closed = file.Close(); closed != BTR_SUCCESS) {
      SayToParent("fail close " + std::to_string(closed));
      return 3;
    }
  }
  SayToParent("closed");
  return 0;
}

}  // namespace reliability
