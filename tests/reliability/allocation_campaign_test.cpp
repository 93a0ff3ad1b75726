// Failed allocations beyond SQLite's: the record file layer's own blocks
// (the object Make builds, the buffers Open takes) over the real engine, and
// operator new inside the engine, failed allocation by allocation, once and
// from then on, in a worker whose operator new can fail. Every failure
// answers 120 or yields no object, the file and the handle go on, and
// LeakSanitizer (in a sanitizer build) finds nothing left behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

#include "recfile/allocation.h"
#include "recfile/record_file.h"
#include "recman/btrcall.h"
#include "status/status_handler.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_process.h"
#include "tests/support/engine_file.h"
#include "tests/support/temp_dir.h"

extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace reliability {
namespace {

struct Figures {
  long points = 0, failures = 0, absorbed = 0, unclear = 0, problems = 0, leaks = 0;
};

// Make and Open with the n-th of the layer's allocations failing, with the
// data buffer owned and lent, until both run without meeting it.
void SweepRecordFileLayer(const std::string& path, const Contents& contents, Figures& figures) {
  StatusHandler handler(nullptr);
  std::array<std::uint8_t, ErrorRecordLength> lent{};
  for (const bool lend : {false, true}) {
    SCOPED_TRACE(lend ? "lent data buffer" : "owned data buffer");
    for (unsigned at = 1;; ++at) {
      SCOPED_TRACE("allocation " + std::to_string(at));
      ++figures.points;
      FailAllocationAfter(at);
      auto file = RecordFile::Make(path, &handler, lend ? lent.data() : nullptr,
                                   lend ? ErrorRecordLength : 0);
      if (file == nullptr) {
        ++figures.failures;
        continue;
      }
      file->Open(0, "");
      const std::int16_t status = file->GetStatus();
      FailAllocationAfter(0);
      if (status == BTR_SUCCESS) {
        file->GetRecord(BTR_OP_GET_FIRST, 0);
        EXPECT_EQ(file->GetStatus(), BTR_SUCCESS);
        file->Close();
        EXPECT_EQ(file->GetStatus(), BTR_SUCCESS);
        break;
      }
      ++figures.failures;
      if (status != BTR_OUT_OF_MEMORY) {
        ++figures.unclear;
        ADD_FAILURE() << "open answered " << status;
      }
      // The file itself was opened: it closes, and opens again whole.
      file->Close();
      EXPECT_EQ(file->GetStatus(), BTR_SUCCESS);
      EXPECT_FALSE(file->IsOpen());
      file->Open(0, "");
      EXPECT_EQ(file->GetStatus(), BTR_SUCCESS);
      file->GetRecord(BTR_OP_GET_FIRST, 0);
      EXPECT_EQ(file->GetStatus(), BTR_SUCCESS);
      file->Close();
      if (figures.points > 100) {
        ADD_FAILURE() << "never ran without its failure";
        break;
      }
    }
  }
  const FileReading reading = ReadContents(path);
  EXPECT_EQ(reading.status, BTR_SUCCESS);
  EXPECT_EQ(reading.contents, contents);
}

const char* const EngineOperations[] = {"open",   "stat",        "read",   "insert", "update",
                                        "delete", "transaction", "create", "close"};

void SweepEngine(const std::string& base, Figures& figures) {
  for (const char* operation : EngineOperations) {
    SCOPED_TRACE(operation);
    WorkerProcess worker({"sweep", base, operation}, {}, ALLOCATION_WORKER);
    const int exitStatus = worker.Wait();
    // LeakSanitizer ends a leaking process with a status of its own.
    if (exitStatus != 0) {
      ++figures.problems;
      ADD_FAILURE() << "the worker ended with " << exitStatus;
    }
    bool swept = false;
    for (const std::string& line : worker.RemainingLines()) {
      std::istringstream fields(line);
      std::string word, name;
      fields >> word;
      if (word == "swept") {
        std::printf("%s\n", line.c_str());
        long points = 0, failures = 0, absorbed = 0, leaks = 0;
        fields >> name >> points >> failures >> absorbed >> leaks;
        figures.points += points;
        figures.failures += failures;
        figures.absorbed += absorbed;
        if (leaks > 0) ++figures.leaks;
        if (leaks < 0) figures.leaks = -1;
        swept = true;
      } else {
        ++figures.problems;
        ADD_FAILURE() << line;
      }
    }
    EXPECT_TRUE(swept);
  }
}

TEST(AllocationCampaign, EveryFailedAllocationAnswersOutOfMemoryAndLeavesAllSound) {
  testsupport::TempDir dir;
  const std::string base = dir.File("BASE.ERR");
  ASSERT_EQ(reliability::MakeFileOfRecords(base, 40), BTR_SUCCESS);
  const Contents contents = ReadContents(base).contents;

  Figures layer;
  SweepRecordFileLayer(base, contents, layer);
  if (__lsan_do_recoverable_leak_check != nullptr && __lsan_do_recoverable_leak_check() != 0)
    ++layer.leaks;
  Figures engine;
  SweepEngine(base, engine);

  const auto leakText = [](long leaks) {
    return leaks < 0 ? std::string("LeakSanitizer not in this build")
                     : std::to_string(leaks) + " LeakSanitizer reports";
  };
  ClosingLine("allocations: record file layer " + std::to_string(layer.points) + " points (" +
              std::to_string(layer.failures) + " failures all with 120 or no object, " +
              std::to_string(layer.unclear) + " unclear, " +
              leakText(__lsan_do_recoverable_leak_check != nullptr ? layer.leaks : -1) +
              "); engine operator new " + std::to_string(std::size(EngineOperations)) +
              " operations x once and from then on, " + std::to_string(engine.points) +
              " points (" + std::to_string(engine.failures) + " failures, " +
              std::to_string(engine.absorbed) + " absorbed with 0, " +
              std::to_string(engine.problems) + " problems: unclear, damaged, half-done or " +
              "stuck, " + leakText(engine.leaks) + ")" +
              (FullScale() ? "" : "; bounded: every allocation to 6, then ever wider steps"));
  EXPECT_EQ(
      layer.unclear + engine.problems + std::max(layer.leaks, 0L) + std::max(engine.leaks, 0L), 0);
}

}  // namespace
}  // namespace reliability
