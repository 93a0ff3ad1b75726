// Faults the campaigns found, each pinned down on its own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/unprivileged.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::WriteAll;

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// A checkpoint writes the WAL's pages into the file in page order; a crash
// after page 1 leaves a header that counts pages the file does not hold yet.
// The WAL still holds everything, so the file must open and read whole.
void MidCheckpointCase(bool indexBeside) {
  SCOPED_TRACE(indexBeside ? "with its -shm" : "without its -shm");
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(testsupport::CreateErrorFile(path), BTR_SUCCESS);
  ASSERT_EQ(InsertRecords(path, 1, 40), BTR_SUCCESS);
  const std::string before = ReadAll(path);

  std::string wal;
  std::string after;
  {
    // A reader that stays keeps the engine's close from checkpointing.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, Closer> reader(raw);
    ASSERT_EQ(sqlite3_exec(raw, "SELECT count(*) FROM records", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(InsertRecords(path, 41, 100), BTR_SUCCESS);
    wal = ReadAll(path + "-wal");
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA wal_checkpoint(FULL)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    after = ReadAll(path);
  }
  ASSERT_GT(after.size(), before.size());
  ASSERT_FALSE(wal.empty());
  constexpr std::size_t Page = 4096;
  WriteAll(path, after.substr(0, Page) + before.substr(Page));
  WriteAll(path + "-wal", wal);
  fs::remove(path + "-shm");
  // A process that kept its index in memory (an exclusive open) leaves none.
  if (indexBeside) WriteAll(path + "-shm", "");

  const FileReading reading = ReadContents(path);
  EXPECT_EQ(reading.status, BTR_SUCCESS);
  EXPECT_EQ(reading.damaged, 0);
  EXPECT_EQ(reading.contents.size(), 100u);
  std::array<char, 1024> report{};
  EXPECT_EQ(RecmanVerify(path.c_str(), report.data(), report.size()), BTR_SUCCESS) << report.data();
}

TEST(CrashMidCheckpoint, AFileWhosePagesOnlyItsWalMakesWholeStillOpens) {
  for (const bool indexBeside : {false, true})
    MidCheckpointCase(indexBeside);
}

// An open of a file its owner could only read left the WAL and its index
// read-only too, as earlier builds made them; once the file is writable
// again they must not refuse the owner's writes.
TEST(ReadOnlyOpenLeftovers, AFileMadeWritableAgainTakesWrites) {
  ReachableDir place;
  const fs::path folder = place.Path() / "case";
  ASSERT_TRUE(fs::create_directory(folder));
  const std::string path = (folder / "BTRIEVE.ERR").string();
  ASSERT_EQ(testsupport::CreateErrorFile(path), BTR_SUCCESS);
  ASSERT_EQ(InsertRecords(path, 1, 30), BTR_SUCCESS);
  ASSERT_TRUE(GiveToWorker(folder) && GiveToWorker(path));
  for (const char* side : {"-wal", "-shm"}) {
    WriteAll(path + side, "");
    ASSERT_TRUE(GiveToWorker(path + side));
    fs::permissions(path + side, fs::perms(0444));
  }

  const UnprivilegedOpens writing = OpenAsAnotherUser(path);
  ASSERT_EQ(writing.user, WorkerUser());
  EXPECT_EQ(writing.opens, (std::array<std::int16_t, 3>{BTR_SUCCESS, BTR_SUCCESS, BTR_SUCCESS}));
  // The exclusive open finds the record the normal one inserted.
  const std::string records = Said("records", 31);
  const std::string closed = Said("close", BTR_SUCCESS);
  EXPECT_EQ(writing.other,
            (std::vector<std::string>{Said("insert", BTR_SUCCESS), records, closed,
                                      Said("insert", BTR_ACCESS_DENIED), records, closed,
                                      Said("insert", BTR_DUPLICATE_KEY), records, closed}));
}

}  // namespace
}  // namespace reliability
