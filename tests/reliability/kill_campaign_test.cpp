// Kill: a writer in its own process inserts, updates, deletes and runs
// transactions, saying what each operation will do before it and what
// answered 0 after it, and is killed with SIGKILL at a random moment. The
// file must then hold every acknowledged write and either all or none of
// the operation in flight, and pass the storage check, every time.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "recman/btrcall.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_process.h"
#include "tests/support/engine_file.h"
#include "tests/support/temp_dir.h"

namespace reliability {
namespace {

struct Told {
  Contents acknowledged;
  std::optional<Operation> inFlight;
  long acks = 0;
  std::string failure;
};

// Folds the worker's lines into what it promised.
Told FoldLines(const std::vector<std::string>& lines, Contents start) {
  Told told;
  told.acknowledged = std::move(start);
  for (const std::string& line : lines) {
    if (line.rfind("op ", 0) == 0) {
      const auto space = line.find(' ', 3);
      told.inFlight = ParseOperation(line.substr(space + 1));
      if (!told.inFlight) told.failure = "unreadable: " + line;
    } else if (line.rfind("ack ", 0) == 0 && told.inFlight) {
      Apply(*told.inFlight, told.acknowledged);
      told.inFlight.reset();
      ++told.acks;
    } else if (line.rfind("fail", 0) == 0) {
      told.failure = line;
    }
  }
  return told;
}

TEST(KillCampaign, AKilledWriterLosesNoAcknowledgedWriteAndLeavesNoOperationHalfDone) {
  const int runs = Scaled(60, 2000);
  const std::uint32_t seed = CampaignSeed();
  SCOPED_TRACE("VELLUMCRAFT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(testsupport::CreateErrorFile(path), BTR_SUCCESS);

  Contents contents;
  long acknowledged = 0;
  int lost = 0, damaged = 0, halfDone = 0, inFlightDone = 0, inFlightAbsent = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<std::string> lines;
    {
      WorkerProcess worker({"writer", path, std::to_string(random()), "0",
                            std::to_string(static_cast<std::uint32_t>(run) << 20)});
      // Some kills land while the worker opens (and recovers) the file.
      const bool early = random() % 10 == 0;
      if (early) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
      } else {
        const auto ready = worker.ReadLine(20000);
        ASSERT_TRUE(ready.has_value()) << "the worker did not start";
        lines.push_back(*ready);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 30000);
        while (std::chrono::steady_clock::now() < deadline) {
          if (auto line = worker.ReadLine(1)) lines.push_back(std::move(*line));
        }
      }
      worker.Kill();
      for (std::string& line : worker.RemainingLines())
        lines.push_back(std::move(line));
    }
    const Told told = FoldLines(lines, contents);
    ASSERT_TRUE(told.failure.empty()) << told.failure;
    acknowledged += told.acks;

    const FileReading reading = ReadContents(path);
    std::array<char, 2048> report{};
    const std::int16_t verified = RecmanVerify(path.c_str(), report.data(), report.size());
    if (reading.status != BTR_SUCCESS || reading.damaged != 0 || verified != 0) {
      ++damaged;
      ADD_FAILURE() << "read " << reading.status << ", " << reading.damaged
                    << " damaged records, check " << verified << ": " << report.data();
      break;
    }
    Contents withInFlight = told.acknowledged;
    if (told.inFlight) Apply(*told.inFlight, withInFlight);
    if (reading.contents == told.acknowledged) {
      if (told.inFlight) ++inFlightAbsent;
    } else if (told.inFlight && reading.contents == withInFlight) {
      ++inFlightDone;
    } else {
      // Differences outside the operation in flight are lost writes; inside
      // it, a part of it is there without the rest.
      bool outside = false;
      for (std::int16_t key = -1; key <= 200; ++key) {
        bool touched = false;
        if (told.inFlight) {
          for (const Effect& effect : *told.inFlight)
            touched = touched || effect.key == key;
        }
        const auto found = reading.contents.find(key);
        const auto expected = told.acknowledged.find(key);
        const bool same =
            (found == reading.contents.end()) == (expected == told.acknowledged.end()) &&
            (found == reading.contents.end() || found->second == expected->second);
        outside = outside || (!same && !touched);
      }
      ++(outside ? lost : halfDone);
      ADD_FAILURE() << "found " << Describe(reading.contents) << "; acknowledged "
                    << Describe(told.acknowledged) << "; in flight "
                    << (told.inFlight ? Describe(*told.inFlight) : "none");
    }
    contents = reading.contents;
  }
  ClosingLine("kill: " + std::to_string(runs) + " runs, " + std::to_string(lost) + " lost, " +
              std::to_string(damaged) + " damaged, " + std::to_string(halfDone) + " half-done (" +
              std::to_string(acknowledged) +
              " acknowledged operations; the one in flight found done " +
              std::to_string(inFlightDone) + " times, absent " + std::to_string(inFlightAbsent) +
              "; seed " + std::to_string(seed) + ")");
  EXPECT_EQ(lost + damaged + halfDone, 0);
}

}  // namespace
}  // namespace reliability
