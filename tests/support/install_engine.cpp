// Linked into every test program: the engine behind the record file layer,
// as the programs install it at start-up. A test that wants a scripted
// record manager puts one over it with ScopedRecordManager.
#include "recman/seam.h"

namespace {

[[maybe_unused]] const bool installed = [] {
  InstallRecordManager(RecmanRecordManager());
  return true;
}();

}  // namespace
