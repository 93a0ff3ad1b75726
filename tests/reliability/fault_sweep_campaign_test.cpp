// I/O errors, disk full and failed allocations: for each operation, the
// first I/O call (or SQLite allocation) fails, then the second, and so on
// until the operation runs without meeting its fault. Every failure answers
// a clear status, the handle goes on working once the fault is gone, the
// file stays sound and holds the operation wholly or not at all, and
// LeakSanitizer (in a sanitizer build) finds nothing left behind.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/allocation_faults.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/support/engine_file.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/temp_dir.h"

// Weak, so the test also links without LeakSanitizer; the address is then null and has to be
// tested before each call.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace reliability {
namespace {

namespace fs = std::filesystem;

// Before SQLite starts: its allocator can only be wrapped then.
const bool allocationFaultsInstalled = faultvfs::InstallAllocationFaults();

enum class Fault { IoOnce, IoFromThen, FullOnce, FullFromThen, AllocationOnce, AllocationFromThen };

struct FaultKind {
  const char* name;
  Fault fault;
};

// I/O errors are aimed at all calls but disk full at writes only, so the same number can stand for
// different moments. For allocations, the flag chooses between one failure and failure from then
// on.
void Arm(Fault fault, std::uint64_t at) {
  using faultvfs::Action;
  using faultvfs::Error;
  switch (fault) {
    case Fault::IoOnce:
      return faultvfs::SetPlan({Action::FailOnce, at, faultvfs::AllCalls, Error::IoError});
    case Fault::IoFromThen:
      return faultvfs::SetPlan({Action::FailFromThen, at, faultvfs::AllCalls, Error::IoError});
    case Fault::FullOnce:
      return faultvfs::SetPlan({Action::FailOnce, at, faultvfs::Writes, Error::DiskFull});
    case Fault::FullFromThen:
      return faultvfs::SetPlan({Action::FailFromThen, at, faultvfs::Writes, Error::DiskFull});
    case Fault::AllocationOnce:
      return faultvfs::FailAllocation(at, false);
    case Fault::AllocationFromThen:
      return faultvfs::FailAllocation(at, true);
  }
}

// Tells whether the fault was met, which has to be asked before the plans are cleared. Both
// injectors are reset, whichever was armed, so nothing leaks into the checks that follow.
bool Disarm() {
  const bool happened = faultvfs::Triggered() || faultvfs::AllocationFailed();
  faultvfs::SetPlan({});
  faultvfs::FailAllocation(0, false);
  return happened;
}

const FaultKind Faults[] = {
    {"I/O error once", Fault::IoOnce},
    {"I/O error from then on", Fault::IoFromThen},
    {"disk full once", Fault::FullOnce},
    {"disk full from then on", Fault::FullFromThen},
    {"failed allocation once", Fault::AllocationOnce},
    {"failed allocation from then on", Fault::AllocationFromThen},
};

// Asked only about failures: BTR_SUCCESS is not in the list and is sorted out by the caller
// beforehand.
bool ClearStatus(std::int16_t status) {
  return status == BTR_IO_ERROR || status == BTR_DISK_FULL || status == BTR_OUT_OF_MEMORY;
}

TEST(FaultSweepCampaign, EveryFailureAnswersAClearStatusAndLeavesTheFileSound) {
  ASSERT_TRUE(allocationFaultsInstalled);
  faultvfs::Install();
  faultvfs::SetPlan({});
  testsupport::TempDir baseDir;
  const std::string base = baseDir.File("BASE.ERR");
  ASSERT_EQ(reliability::MakeFileOfRecords(base, 40), BTR_SUCCESS);
  // The state a failed operation may leave behind; the state a successful one must leave is
  // derived from it for each operation.
  const Contents before = ReadContents(base).contents;

  long failures = 0, unclear = 0, damaged = 0, halfDone = 0, stuck = 0, absorbed = 0,
       failedYetDone = 0, points = 0, leaks = 0;
  for (const SweptOperation& operation : SweptOperations()) {
    Contents after = before;
    if (const auto effects = ParseOperation(operation.effects)) Apply(*effects, after);
    for (const FaultKind& kind : Faults) {
      SCOPED_TRACE(std::string(operation.name) + ", " + kind.name);
      bool finished = false;
      // At full scale each call is tried. Otherwise the step is 1 + at / 6, which visits 1 to 6,
      // then 8, 10, 12, 15, 18, 22 and so on. The upper limit only stops a sweep whose fault is
      // met every time, and the check after the loop reports that.
      for (std::uint64_t at = 1; !finished && at < 100000; at += FullScale() ? 1 : 1 + at / 6) {
        SCOPED_TRACE("at call " + std::to_string(at));
        // A fresh copy for each fault point keeps the damage of one from showing up in the next.
        // The directory is declared before the handle, so it is destroyed after it.
        testsupport::TempDir dir;
        const std::string path = dir.File("BTRIEVE.ERR");
        fs::copy_file(base, path);
        testsupport::EngineFile file;
        if (operation.onOpenFile) {
          // Opened before the fault is armed, so that the sweep counts the operation's own calls
          // and not those of the open.
          ASSERT_EQ(file.Open(path), BTR_SUCCESS);
        }
        Arm(kind.fault, at);
        const std::int16_t status = operation.run(file, dir.Path().string());
        // Disarmed at once, since the read-back, the close and the checks below must run without
        // the fault.
        const bool faulted = Disarm();
        ++points;
        if (!faulted) {
          // The fault lay beyond the operation's last call, so all its calls have been passed; it
          // must have worked, and the sweep of this kind is over.
          finished = true;
          EXPECT_EQ(status, BTR_SUCCESS);
        } else if (status == BTR_SUCCESS) {
          // The operation met the fault and still answered 0. That is allowed, but the file must
          // then hold the full result, as checked below.
          ++absorbed;
        } else {
          ++failures;
          if (!ClearStatus(status)) {
            ++unclear;
            ADD_FAILURE() << "answered " << status;
          }
        }
        // Once the fault is gone, the same handle goes on.
        if (operation.onOpenFile && std::string(operation.name) != "close") {
          // Left out for open and create, which do not start from an open handle, and for close,
          // after which there may be none to read from.
          if (ReadBack(file) != 0) {
            ++stuck;
            ADD_FAILURE() << "the handle did not recover";
          }
        }
        if (std::string(operation.name) == "open" && status != BTR_SUCCESS) {
          // Closing must fail here, as success would mean that the failed open had kept something
          // open.
          EXPECT_NE(file.Close(), BTR_SUCCESS) << "a failed open left the block open";
        }
        // Closes before the file is read through other calls. The status is ignored because the
        // handle may already be closed, as after the close operation.
        file.Close();
        if (std::string(operation.name) == "create") {
          const bool exists = fs::exists(dir.File("NEW.ERR"));
          EXPECT_EQ(exists, status == BTR_SUCCESS)
              << "a create leaves its file exactly when it works";
          if (exists) {
            const FileReading created = ReadContents(dir.File("NEW.ERR"));
            EXPECT_EQ(created.status, BTR_SUCCESS);
            EXPECT_TRUE(created.contents.empty());
          }
        }
        // For create this is the untouched base copy, which must still equal the contents before.
        const FileReading reading = ReadContents(path);
        std::array<char, 2048> report{};
        const std::int16_t verified = RecmanVerify(path.c_str(), report.data(), report.size());
        if (reading.status != BTR_SUCCESS || reading.damaged != 0 || verified != 0) {
          ++damaged;
          ADD_FAILURE() << "read " << reading.status << ", check " << verified << ": "
                        << report.data();
        } else if (status == BTR_SUCCESS && reading.contents != after) {
          ++halfDone;
          ADD_FAILURE() << "answered 0 but holds " << Describe(reading.contents);
        } else if (reading.contents != after && reading.contents != before) {
          // A failure may leave the old or the new contents, but no mixture: for the transaction,
          // record 101 present while record 8 is still there lands here.
          ++halfDone;
          ADD_FAILURE() << "half done: " << Describe(reading.contents);
        } else if (status != BTR_SUCCESS && reading.contents == after && after != before) {
          // A failed sync of a written commit: the WAL may still hold it.
          ++failedYetDone;
        }
      }
      EXPECT_TRUE(finished) << "never ran without its fault";
      // Runs once per operation and kind, after the loop has destroyed its handles. The
      // recoverable check returns instead of ending the process, so leaks counts sweeps that left
      // something behind, not single blocks.
      if (__lsan_do_recoverable_leak_check != nullptr && __lsan_do_recoverable_leak_check() != 0)
        ++leaks;
    }
  }
  const std::string leakCheck = __lsan_do_recoverable_leak_check != nullptr
                                    ? std::to_string(leaks) + " LeakSanitizer reports"
                                    : "LeakSanitizer not in this build";
  ClosingLine("faults: " + std::to_string(SweptOperations().size()) + " operations x " +
              std::to_string(std::size(Faults)) + " kinds, " + std::to_string(points) +
              " fault points, " + std::to_string(failures) + " failures all with 2, 18 or 120 (" +
              std::to_string(unclear) + " unclear), " + std::to_string(damaged) + " damaged, " +
              std::to_string(halfDone) + " half-done, " + std::to_string(stuck) +
              " stuck handles, " + leakCheck + " (" + std::to_string(absorbed) +
              " faults absorbed with 0; " + std::to_string(failedYetDone) +
              " failed syncs whose write was kept)" +
              (FullScale() ? "" : "; bounded: every call to 6, then ever wider steps"));
  // Each term is zero or more, so the sum is 0 only if all are. Absorbed faults and failed syncs
  // whose write was kept are permitted outcomes and stay out of it.
  EXPECT_EQ(unclear + damaged + halfDone + stuck + leaks, 0);
}

}  // namespace
}  // namespace reliability
