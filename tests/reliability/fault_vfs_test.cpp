// The fault VFS itself, on plain SQLite databases.
#include "tests/reliability/fault_vfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, Closer>;

Database OpenDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  return Database(db);
}

int Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

long long Count(const std::string& path) {
  Database db = OpenDatabase(path);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM t", -1, &statement, nullptr) !=
      SQLITE_OK) {
    return -1;
  }
  long long n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  sqlite3_finalize(statement);
  return n;
}

std::string IntegrityCheck(const std::string& path) {
  Database db = OpenDatabase(path);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &statement, nullptr);
  std::string result = sqlite3_step(statement) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                           : "no answer";
  sqlite3_finalize(statement);
  return result;
}

class FaultVfsTest : public testing::Test {
 protected:
  void SetUp() override {
    faultvfs::Install();
    faultvfs::SetPlan({});
    path_ = dir_.File("t.db");
    Database db = OpenDatabase(path_);
    ASSERT_EQ(Exec(db.get(),
                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE t(x)"),
              SQLITE_OK);
  }
  void TearDown() override { faultvfs::SetPlan({}); }

  testsupport::TempDir dir_;
  std::string path_;
};

TEST_F(FaultVfsTest, FailOnceAndFromThen) {
  const struct {
    faultvfs::Action action;
    faultvfs::Error error;
    int expected;
    bool laterWorks;
  } rows[] = {
      {faultvfs::Action::FailOnce, faultvfs::Error::IoError, SQLITE_IOERR, true},
      {faultvfs::Action::FailOnce, faultvfs::Error::DiskFull, SQLITE_FULL, true},
      {faultvfs::Action::FailFromThen, faultvfs::Error::IoError, SQLITE_IOERR, false},
  };
  for (const auto& row : rows) {
    Database db = OpenDatabase(path_);
    ASSERT_EQ(Exec(db.get(), "PRAGMA synchronous=FULL"), SQLITE_OK);
    faultvfs::SetPlan({row.action, 1, faultvfs::Writes, row.error});
    EXPECT_EQ(Exec(db.get(), "INSERT INTO t VALUES(1)") & 0xFF, row.expected);
    EXPECT_TRUE(faultvfs::Triggered());
    EXPECT_EQ(Exec(db.get(), "INSERT INTO t VALUES(2)") == SQLITE_OK, row.laterWorks);
    faultvfs::SetPlan({});
  }
  EXPECT_EQ(IntegrityCheck(path_), "ok");
}

TEST_F(FaultVfsTest, PowerCutKeepsWhatWasSyncedAndLosesWhatWasNot) {
  {
    Database db = OpenDatabase(path_);
    ASSERT_EQ(Exec(db.get(), "PRAGMA synchronous=FULL; INSERT INTO t VALUES(1)"), SQLITE_OK);
    // Not synced: a power cut may take these away.
    ASSERT_EQ(Exec(db.get(),
                   "PRAGMA synchronous=OFF; INSERT INTO t VALUES(2);"
                   "INSERT INTO t VALUES(3)"),
              SQLITE_OK);
    faultvfs::SetPlan({faultvfs::Action::None, 0, faultvfs::AllCalls, faultvfs::Error::IoError,
                       faultvfs::PowerCutMode::DropAll});
    faultvfs::SimulatePowerCutNow();
  }
  // The dead VFS must not stand in the way of reading back: use the real one.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
  Database db(raw);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM t", -1, &statement, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(statement, 0), 1);
  sqlite3_finalize(statement);
}

// Whatever happens to unsynced writes, a synced WAL commit survives and
// the database stays sound: the model must never damage synced state.
TEST_F(FaultVfsTest, EveryPowerCutModeKeepsSyncedCommits) {
  for (auto mode : {faultvfs::PowerCutMode::DropAll, faultvfs::PowerCutMode::Drop,
                    faultvfs::PowerCutMode::Reorder, faultvfs::PowerCutMode::Tear}) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
      testsupport::TempDir dir;
      const std::string path = dir.File("cut.db");
      {
        faultvfs::SetPlan({});
        Database db = OpenDatabase(path);
        ASSERT_EQ(Exec(db.get(),
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                       "CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(3000))"),
                  SQLITE_OK);
        ASSERT_EQ(Exec(db.get(),
                       "PRAGMA synchronous=OFF; INSERT INTO t VALUES(randomblob(9000));"
                       "INSERT INTO t VALUES(randomblob(9000))"),
                  SQLITE_OK);
        faultvfs::SetPlan(
            {faultvfs::Action::None, 0, faultvfs::AllCalls, faultvfs::Error::IoError, mode, seed});
        faultvfs::SimulatePowerCutNow();
      }
      faultvfs::SetPlan({});
      EXPECT_EQ(IntegrityCheck(path), "ok") << static_cast<int>(mode) << " seed " << seed;
      EXPECT_GE(Count(path), 1) << static_cast<int>(mode) << " seed " << seed;
    }
  }
}

// The exit at the n-th call happens in a child, which opens its own
// database after the fork, so no SQLite lock is shared with the parent.
TEST_F(FaultVfsTest, ExitEndsTheProcessAtTheChosenCall) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    faultvfs::SetPlan({faultvfs::Action::Exit, 3, faultvfs::AllCalls});
    Database db = OpenDatabase(path_);
    for (int i = 0; i < 100; ++i)
      Exec(db.get(), "INSERT INTO t VALUES(" + std::to_string(i) + ")");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), faultvfs::ExitCode);
  EXPECT_EQ(IntegrityCheck(path_), "ok");
  EXPECT_LT(Count(path_), 100);
}

TEST(FaultVfsPlan, EnvironmentFormRoundTrips) {
  const faultvfs::Plan plan{faultvfs::Action::PowerCut,         42,
                            faultvfs::Writes | faultvfs::Syncs, faultvfs::Error::DiskFull,
                            faultvfs::PowerCutMode::Tear,       7};
  EXPECT_EQ(faultvfs::Describe(plan),
            "action=power-cut;at=42;kinds=ws;error=full;mode=tear;seed=7");
}

}  // namespace
