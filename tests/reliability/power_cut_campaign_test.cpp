// Power loss: a writer runs with the fault VFS cutting the power at a random
// I/O call, dropping, reordering or tearing whatever was written but not yet
// synced. With WAL and synchronous=FULL every write that answered 0 is synced,
// so the file must come back sound and hold all of them.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_process.h"
#include "tests/support/engine_file.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/temp_dir.h"

namespace reliability {
namespace {

constexpr int OperationsPerRun = 25;

struct RunResult {
  int exitStatus = 0;
  std::vector<std::string> lines;
};

// Nothing ever syncs the WAL index beside the file: after a power cut it
// may hold anything, or be gone. SQLite must rebuild it from the WAL.
void LeaveTheIndexAsAPowerCutMay(const std::string& path, std::mt19937& random) {
  const std::string index = path + "-shm";
  std::error_code error;
  const auto size = std::filesystem::file_size(index, error);
  if (error) return;
  switch (random() % 3) {
    case 0:
      return;
    case 1:
      std::filesystem::remove(index, error);
      return;
    default: {
      std::string bytes(size, '\0');
      for (char& c : bytes)
        c = static_cast<char>(random());
      std::ofstream(index, std::ios::binary | std::ios::trunc) << bytes;
    }
  }
}

// A damaged file is kept, with whatever lies beside it, for a closer look.
std::string KeepForInspection(const std::filesystem::path& dir, std::uint32_t seed) {
  const auto kept =
      std::filesystem::temp_directory_path() / ("vellumcraft-damaged-" + std::to_string(seed));
  std::filesystem::remove_all(kept);
  std::filesystem::copy(dir, kept);
  return kept.string();
}

RunResult RunWriter(const std::string& path, std::uint32_t seed, std::uint32_t base,
                    const std::string& plan) {
  WorkerProcess worker({"writer", path, std::to_string(seed), std::to_string(OperationsPerRun),
                        std::to_string(base)},
                       {"VELLUMCRAFT_FAULT=" + plan});
  RunResult result;
  result.exitStatus = worker.Wait();
  result.lines = worker.RemainingLines();
  return result;
}

TEST(PowerCutCampaign, NoAcknowledgedWriteIsLostAndNoFileIsDamaged) {
  const int cuts = Scaled(80, 1000);
  const std::uint32_t seed = CampaignSeed();
  SCOPED_TRACE("VELLUMCRAFT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  // Apart, so that a seed keeps choosing the same cuts.
  std::mt19937 indexRandom(seed ^ 0x5eedu);
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(testsupport::CreateErrorFile(path), BTR_SUCCESS);

  // How many I/O calls a run makes, so the cuts spread over all of it.
  const RunResult dry = RunWriter(path, 1, 1u << 30, "at=0");
  ASSERT_EQ(dry.exitStatus, 0) << (dry.lines.empty() ? "" : dry.lines.back());
  ASSERT_EQ(dry.lines.back().rfind("done ", 0), 0u);
  const unsigned long calls = std::stoul(dry.lines.back().substr(5));
  ASSERT_GT(calls, 0u);
  FileReading start = ReadContents(path);
  ASSERT_EQ(start.status, BTR_SUCCESS);
  Contents contents = start.contents;

  const char* const modes[] = {"drop-all", "drop", "reorder", "tear"};
  std::array<int, 4> byMode{};
  long acknowledged = 0;
  int lost = 0, damaged = 0, other = 0, finishedFirst = 0;
  for (int cut = 0; cut < cuts; ++cut) {
    const auto mode = static_cast<unsigned>(random() % 4);
    const std::string plan = "action=power-cut;at=" + std::to_string(1 + random() % calls) +
                             ";mode=" + modes[mode] + ";seed=" + std::to_string(random());
    SCOPED_TRACE(plan);
    const RunResult run = RunWriter(path, static_cast<std::uint32_t>(random()),
                                    static_cast<std::uint32_t>(cut + 1) << 20, plan);
    if (run.exitStatus == 0) {
      ++finishedFirst;
    } else {
      ASSERT_EQ(run.exitStatus, faultvfs::ExitCode) << (run.lines.empty() ? "" : run.lines.back());
      ++byMode[mode];
    }
    Contents promised = contents;
    std::optional<Operation> inFlight;
    for (const std::string& line : run.lines) {
      if (line.rfind("op ", 0) == 0) {
        inFlight = ParseOperation(line.substr(line.find(' ', 3) + 1));
      } else if (line.rfind("ack ", 0) == 0 && inFlight) {
        Apply(*inFlight, promised);
        inFlight.reset();
        ++acknowledged;
      } else if (line.rfind("fail", 0) == 0) {
        ADD_FAILURE() << line;
      }
    }
    LeaveTheIndexAsAPowerCutMay(path, indexRandom);
    const FileReading reading = ReadContents(path);
    std::array<char, 2048> report{};
    const std::int16_t verified = RecmanVerify(path.c_str(), report.data(), report.size());
    if (reading.status != BTR_SUCCESS || reading.damaged != 0 || verified != 0) {
      ++damaged;
      const std::string kept = KeepForInspection(dir.Path(), seed);
      ADD_FAILURE() << "kept in " << kept << "; read " << reading.status << ", " << reading.damaged
                    << " damaged records, check " << verified << ": " << report.data();
      break;
    }
    Contents withInFlight = promised;
    if (inFlight) Apply(*inFlight, withInFlight);
    if (reading.contents != promised && !(inFlight && reading.contents == withInFlight)) {
      bool missing = false;
      for (const auto& [key, version] : promised) {
        const auto found = reading.contents.find(key);
        missing = missing || found == reading.contents.end() || found->second < version;
      }
      ++(missing ? lost : other);
      ADD_FAILURE() << "found " << Describe(reading.contents) << "; promised "
                    << Describe(promised);
    }
    contents = reading.contents;
  }
  ClosingLine("power loss: " + std::to_string(cuts) + " cut points (drop-all " +
              std::to_string(byMode[0]) + ", drop " + std::to_string(byMode[1]) + ", reorder " +
              std::to_string(byMode[2]) + ", tear " + std::to_string(byMode[3]) + ", " +
              std::to_string(finishedFirst) + " runs ended before their cut), " +
              std::to_string(damaged) + " damaged, " + std::to_string(lost) + " lost, " +
              std::to_string(other) + " half-done (" + std::to_string(acknowledged) +
              " acknowledged operations; WAL, synchronous=FULL; seed " + std::to_string(seed) +
              ")");
  EXPECT_EQ(damaged + lost + other, 0);
}

}  // namespace
}  // namespace reliability
