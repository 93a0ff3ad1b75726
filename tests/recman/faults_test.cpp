// Disk full and I/O errors, made by the fault-injecting VFS at the call that
// hurts: each answers its status, a failed create leaves nothing behind and
// the file stays sound.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "internal/test_hooks.h"
#include "recman/btrcall.h"
#include "tests/support/engine_file.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/storage_check.h"
#include "tests/support/temp_dir.h"

namespace recmantest {
namespace {

using testsupport::CreateErrorFile;
using testsupport::EngineFile;
using testsupport::IntegrityCheck;

std::size_t EntryCount(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
}

class FaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    faultvfs::Install();
    faultvfs::SetPlan({});
    recman::testhooks::SetVfsName("vellumcraft-fault");
    path_ = dir_.File("BTRIEVE.ERR");
    ASSERT_EQ(CreateErrorFile(path_), BTR_SUCCESS);
  }
  void TearDown() override {
    faultvfs::SetPlan({});
    recman::testhooks::SetVfsName("");
  }

  testsupport::TempDir dir_;
  std::string path_;
};

TEST_F(FaultsTest, WritesAnswerTheirStatusAndTheFileStaysSound) {
  const struct {
    faultvfs::Error error;
    unsigned kinds;
    std::int16_t status;
  } rows[] = {
      {faultvfs::Error::DiskFull, faultvfs::Writes, BTR_DISK_FULL},
      {faultvfs::Error::IoError, faultvfs::Writes, BTR_IO_ERROR},
      {faultvfs::Error::IoError, faultvfs::Syncs, BTR_IO_ERROR},
  };
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  std::int16_t number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    faultvfs::SetPlan({faultvfs::Action::FailOnce, 1, row.kinds, row.error});
    EXPECT_EQ(file.Insert(number), row.status);
    EXPECT_TRUE(faultvfs::Triggered());
    faultvfs::SetPlan({});
    EXPECT_EQ(file.Insert(number), BTR_SUCCESS) << "the next try works";
    ++number;
  }
  std::vector<std::uint8_t> statistics;
  ASSERT_EQ(file.Stat(statistics), BTR_SUCCESS);
  EXPECT_EQ(statistics[6], number);
  ASSERT_EQ(file.Close(), BTR_SUCCESS);
  EXPECT_EQ(IntegrityCheck(path_), "ok");
}

TEST_F(FaultsTest, AFailedReadIsAnIoError) {
  {
    EngineFile file;
    ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
    for (std::int16_t n = 0; n < 200; ++n)
      ASSERT_EQ(file.Insert(n, std::string(80, 'r')), BTR_SUCCESS);
  }
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  faultvfs::SetPlan({faultvfs::Action::FailFromThen, 1, faultvfs::Reads, faultvfs::Error::IoError});
  std::int16_t number = 150;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_IO_ERROR);
  faultvfs::SetPlan({});
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
}

TEST_F(FaultsTest, AFailedCreateLeavesNothingBehind) {
  for (unsigned kinds : {faultvfs::Writes, faultvfs::Syncs}) {
    for (std::uint64_t at = 1; at <= 6; ++at) {
      SCOPED_TRACE("call " + std::to_string(at) + " of kinds " + std::to_string(kinds));
      testsupport::TempDir dir;
      faultvfs::SetPlan({faultvfs::Action::FailOnce, at, kinds, faultvfs::Error::DiskFull});
      const std::int16_t status = CreateErrorFile(dir.File("NEW.ERR"));
      const bool failed = faultvfs::Triggered();
      faultvfs::SetPlan({});
      if (failed) {
        EXPECT_NE(status, BTR_SUCCESS);
        EXPECT_EQ(EntryCount(dir.Path()), 0u);
      } else {
        EXPECT_EQ(status, BTR_SUCCESS);
        EXPECT_EQ(EntryCount(dir.Path()), 1u);
      }
    }
  }
}

TEST_F(FaultsTest, AFailedEndOfTransactionKeepsNothingOfIt) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  ASSERT_EQ(file.Insert(1), BTR_SUCCESS);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
  ASSERT_EQ(file.Insert(2), BTR_SUCCESS);
  ASSERT_EQ(file.Insert(3), BTR_SUCCESS);
  faultvfs::SetPlan({faultvfs::Action::FailOnce, 1, faultvfs::Writes, faultvfs::Error::DiskFull});
  EXPECT_EQ(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), BTR_DISK_FULL);
  faultvfs::SetPlan({});
  std::int16_t number = 2;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_KEY_NOT_FOUND);
  number = 1;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
  EXPECT_EQ(file.Insert(2), BTR_SUCCESS);
}

// The syncs one write makes, as the VFS under the engine counts them.
std::uint64_t SyncsOf(const std::function<std::int16_t()>& write) {
  faultvfs::SetPlan({faultvfs::Action::None, 0, faultvfs::Syncs});
  const std::int16_t status = write();
  const std::uint64_t syncs = faultvfs::CountedCalls();
  faultvfs::SetPlan({});
  return status == BTR_SUCCESS ? syncs : 0;
}

// A WAL's header is synced before the frames that follow it, so that no cut
// can leave an old header with new frames behind it. The WAL the engine has
// just made holds no frame: its first commit syncs header and frames at
// once. A WAL it did not make, or one started again over old frames, syncs
// its header first.
TEST_F(FaultsTest, OnlyTheFirstCommitIntoAWalTheEngineMadeSyncsOnce) {
  {
    EngineFile file;
    ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
    EXPECT_EQ(SyncsOf([&] { return file.Insert(1); }), 1u) << "the first commit";
    EXPECT_EQ(SyncsOf([&] { return file.Insert(2); }), 1u) << "a later one";
    // Another connection copies the WAL into the file and lets the next
    // commit start it again from its beginning.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int checkpoint =
        sqlite3_exec(raw, "PRAGMA wal_checkpoint(RESTART)", nullptr, nullptr, nullptr);
    sqlite3_close_v2(raw);
    ASSERT_EQ(checkpoint, SQLITE_OK);
    EXPECT_EQ(SyncsOf([&] { return file.Insert(3); }), 2u) << "a WAL started again";
  }
  // A WAL left beside the closed file, empty, as a reader who may not write
  // leaves one: not the engine's own making.
  testsupport::WriteAll(path_ + "-wal", "");
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  EXPECT_EQ(SyncsOf([&] { return file.Insert(4); }), 2u) << "a WAL found beside the file";
}

}  // namespace
}  // namespace recmantest
