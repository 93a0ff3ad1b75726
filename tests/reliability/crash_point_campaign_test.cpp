// Crash points: each write operation, and create, is ended by the fault VFS
// at its first I/O call, then at its second, and so on until it runs to the
// end. After each crash the file holds the operation wholly or not at all,
// and holds it whenever the worker heard 0 before the crash.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_process.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/temp_dir.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

struct CrashCase {
  const char* operation;
  const char* effects;  // on the base file; empty for the new file's contents
  bool fileBefore;      // the name exists before the operation
  bool emptyAfter;      // the operation leaves a file without records
};

int LeftoverTemporaries(const fs::path& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    count += entry.path().filename().string().rfind(".recman-", 0) == 0 ? 1 : 0;
  return count;
}

TEST(CrashPointCampaign, EveryIoCallOfEveryWriteEndsWhollyDoneOrWhollyAbsent) {
  const CrashCase cases[] = {
      {"insert", "I100:2", true, false}, {"update", "U5:2", true, false},
      {"delete", "D6", true, false},     {"transaction", "I101:2 U7:2 D8", true, false},
      {"create", "", false, true},       {"replace", "", true, true},
  };
  testsupport::TempDir baseDir;
  const std::string base = baseDir.File("BASE.ERR");
  ASSERT_EQ(MakeFileOfRecords(base, 40), BTR_SUCCESS);
  const FileReading baseReading = ReadContents(base);
  ASSERT_EQ(baseReading.status, BTR_SUCCESS);

  // Bounded runs take every other call of the longer operations.
  const int stride = Scaled(3, 1);
  long crashPoints = 0, damaged = 0, lost = 0, halfDone = 0, leftovers = 0, done = 0;
  for (const CrashCase& row : cases) {
    SCOPED_TRACE(row.operation);
    Contents before = row.fileBefore ? baseReading.contents : Contents{};
    Contents after = before;
    if (row.emptyAfter) after.clear();
    if (const auto operation = ParseOperation(row.effects)) Apply(*operation, after);
    bool finished = false;
    for (int at = 1; !finished && at < 100000; at += at < 12 ? 1 : stride) {
      SCOPED_TRACE("crash at I/O call " + std::to_string(at));
      testsupport::TempDir dir;
      const std::string path = dir.File("BTRIEVE.ERR");
      if (row.fileBefore) fs::copy_file(base, path);
      std::vector<std::string> lines;
      int exitStatus = 0;
      {
        WorkerProcess worker({"crash-op", path, row.operation},
                             {"VELLUMCRAFT_FAULT=action=exit;at=" + std::to_string(at)});
        exitStatus = worker.Wait();
        lines = worker.RemainingLines();
      }
      const bool acknowledged = std::find(lines.begin(), lines.end(), "ack") != lines.end();
      if (exitStatus == 0) {
        finished = true;
      } else {
        ASSERT_EQ(exitStatus, faultvfs::ExitCode)
            << "the worker failed: " << (lines.empty() ? "" : lines.back());
        ++crashPoints;
      }
      leftovers += LeftoverTemporaries(dir.Path());
      if (!row.fileBefore && !fs::exists(path)) {
        EXPECT_FALSE(acknowledged) << "an acknowledged create left no file";
        lost += acknowledged ? 1 : 0;
        continue;
      }
      const FileReading reading = ReadContents(path);
      std::array<char, 2048> report{};
      const std::int16_t verified = RecmanVerify(path.c_str(), report.data(), report.size());
      if (reading.status != BTR_SUCCESS || reading.damaged != 0 || verified != 0) {
        ++damaged;
        ADD_FAILURE() << "read " << reading.status << ", check " << verified << ": "
                      << report.data();
        continue;
      }
      if (reading.contents == after) {
        ++done;
      } else if (reading.contents == before && !acknowledged) {
        // absent, as it may be
      } else if (reading.contents == before) {
        ++lost;
        ADD_FAILURE() << "acknowledged but absent";
      } else {
        ++halfDone;
        ADD_FAILURE() << "half done: " << Describe(reading.contents);
      }
      if (finished) {
        EXPECT_TRUE(acknowledged);
      }
    }
    EXPECT_TRUE(finished) << "never ran to the end";
  }
  ClosingLine("crash points: " + std::to_string(std::size(cases)) + " operations, " +
              std::to_string(crashPoints) + " crash points, " + std::to_string(damaged) +
              " damaged, " + std::to_string(lost) + " lost, " + std::to_string(halfDone) +
              " half-done (" + std::to_string(leftovers) + " left a temporary file behind)" +
              (FullScale() ? "" : "; bounded: every call to 12, then every 3rd"));
  EXPECT_EQ(damaged + lost + halfDone, 0);
}

}  // namespace
}  // namespace reliability
