// The fault VFS itself, on plain SQLite databases.
#include "tests/support/fault_vfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/storage_check.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::IntegrityCheck;
using testsupport::ReadAll;
using testsupport::WriteAll;

// Uses sqlite3_close_v2 because a failed ASSERT may return before a statement is finalized. Plain
// sqlite3_close would then refuse and leave the connection open.
struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, Closer>;

// Names no VFS and so takes the default one. The status of the open is dropped, as a failed open
// shows at the first statement run on the handle.
Database OpenDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  return Database(db);
}

int Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Opens a connection of its own and answers -1 when the table cannot be read, which is below any
// real count and so fails a test for at least one row.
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

// Gives each test an empty WAL database, made while no fault is planned. WAL mode is stored in the
// file, but synchronous belongs to the connection, so tests that depend on it set it again.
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
  // The plan is shared by the whole process, so one left behind would strike in the next test.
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
  // Each row plans its fault for the first write, which falls into the first INSERT. The second
  // INSERT then tells a fault that is spent from one that lasts.
  for (const auto& row : rows) {
    Database db = OpenDatabase(path_);
    ASSERT_EQ(Exec(db.get(), "PRAGMA synchronous=FULL"), SQLITE_OK);
    faultvfs::SetPlan({row.action, 1, faultvfs::Writes, row.error});
    // The low byte is the primary result code. SQLITE_IOERR_WRITE, for one, is 778, and 778 & 0xFF
    // is 10, which is SQLITE_IOERR.
    EXPECT_EQ(Exec(db.get(), "INSERT INTO t VALUES(1)") & 0xFF, row.expected);
    EXPECT_TRUE(faultvfs::Triggered());
    EXPECT_EQ(Exec(db.get(), "INSERT INTO t VALUES(2)") == SQLITE_OK, row.laterWorks);
    // Cleared before db goes out of scope: closing the last connection checkpoints the WAL, and
    // that must not meet the fault.
    faultvfs::SetPlan({});
  }
  EXPECT_EQ(IntegrityCheck(path_), "ok");
}

TEST_F(FaultVfsTest, PowerCutKeepsWhatWasSyncedAndLosesWhatWasNot) {
  {
    // Row 1 is committed with synchronous=FULL and is on the disk for good. Rows 2 and 3 are
    // committed without a sync, so a cut that drops everything unsynced must leave a count of
    // exactly 1.
    Database db = OpenDatabase(path_);
    ASSERT_EQ(Exec(db.get(), "PRAGMA synchronous=FULL; INSERT INTO t VALUES(1)"), SQLITE_OK);
    // Not synced: a power cut may take these away.
    ASSERT_EQ(Exec(db.get(),
                   "PRAGMA synchronous=OFF; INSERT INTO t VALUES(2);"
                   "INSERT INTO t VALUES(3)"),
              SQLITE_OK);
    // The action None fails no call; the plan only chooses what the cut does to unsynced writes.
    faultvfs::SetPlan({faultvfs::Action::None, 0, faultvfs::AllCalls, faultvfs::Error::IoError,
                       faultvfs::PowerCutMode::DropAll});
    // The cut comes while the connection is open. A close first would checkpoint the WAL and
    // change what there is to lose.
    faultvfs::SimulatePowerCutNow();
  }
  // The dead VFS must not stand in the way of reading back: use the real one.
  sqlite3* raw = nullptr;
  // Opened without SQLITE_OPEN_CREATE, so a database that the cut had lost would fail here and not
  // come back as an empty one.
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
  // Each mode is tried with eight seeds, 32 cuts in all, each on a database of its own. A failure
  // prints mode and seed, which are what the plan needs to repeat it.
  for (auto mode : {faultvfs::PowerCutMode::DropAll, faultvfs::PowerCutMode::Drop,
                    faultvfs::PowerCutMode::Reorder, faultvfs::PowerCutMode::Tear}) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
      testsupport::TempDir dir;
      const std::string path = dir.File("cut.db");
      {
        // The cut of the turn before left the VFS dead; an empty plan brings it back before a new
        // database is made.
        faultvfs::SetPlan({});
        Database db = OpenDatabase(path);
        ASSERT_EQ(Exec(db.get(),
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                       "CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(3000))"),
                  SQLITE_OK);
        // Each blob of 9000 bytes is larger than two pages of 4096, so a commit takes several WAL
        // frames and a cut can keep some of them and lose others.
        ASSERT_EQ(Exec(db.get(),
                       "PRAGMA synchronous=OFF; INSERT INTO t VALUES(randomblob(9000));"
                       "INSERT INTO t VALUES(randomblob(9000))"),
                  SQLITE_OK);
        faultvfs::SetPlan(
            {faultvfs::Action::None, 0, faultvfs::AllCalls, faultvfs::Error::IoError, mode, seed});
        faultvfs::SimulatePowerCutNow();
      }
      // Needed before the checks, which read through the same VFS that the cut has just stopped.
      faultvfs::SetPlan({});
      EXPECT_EQ(IntegrityCheck(path), "ok") << static_cast<int>(mode) << " seed " << seed;
      // At least one, not exactly one: the unsynced commits may survive a cut in some modes, so 1,
      // 2 and 3 rows are all right. The synced row may not be missing.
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
    // Set after the fork, so the plan exists in the child's memory alone and the parent's later
    // checks meet no fault. The third call of any kind comes long before the hundred inserts are
    // through.
    faultvfs::SetPlan({faultvfs::Action::Exit, 3, faultvfs::AllCalls});
    Database db = OpenDatabase(path_);
    for (int i = 0; i < 100; ++i)
      Exec(db.get(), "INSERT INTO t VALUES(" + std::to_string(i) + ")");
    // Reached only if the plan did not end the process. _exit keeps the child from running the
    // parent's exit handlers or returning into the test runner.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only for a process that exited by itself; one ended by a signal
  // stops the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), faultvfs::ExitCode);
  EXPECT_EQ(IntegrityCheck(path_), "ok");
  EXPECT_LT(Count(path_), 100);
}

// A file opened through the VFS as SQLite opens a database, for scripts of
// raw writes, truncates and syncs.
class RawFile {
 public:
  explicit RawFile(std::string path) : path_(std::move(path)) {
    // A null name asks for the default VFS, the same that OpenDatabase gets. The tests call
    // Install first, so that this is the one with the faults.
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    // SQLite leaves the storage of a file object to the caller, szOsFile bytes of it. The array is
    // of max_align_t for the alignment, and the + 1 rounds up: 120 bytes in units of 16 give 7 + 1
    // = 8 units, 128 bytes.
    memory_ = std::make_unique<std::max_align_t[]>(
        static_cast<std::size_t>(vfs->szOsFile) / sizeof(std::max_align_t) + 1);
    int flags = 0;
    opened_ = vfs->xOpen(vfs, path_.c_str(), File(),
                         SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         &flags) == SQLITE_OK;
  }
  ~RawFile() {
    // Only a file that opened may be closed; after a failed open there may be no methods to call.
    if (opened_) File()->pMethods->xClose(File());
  }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  // To be checked before the calls below, which go through pMethods without looking whether the
  // open worked.
  bool Opened() const { return opened_; }
  int Write(std::int64_t offset, const std::string& bytes) {
    return File()->pMethods->xWrite(File(), bytes.data(), static_cast<int>(bytes.size()), offset);
  }
  int Truncate(std::int64_t size) { return File()->pMethods->xTruncate(File(), size); }
  int Sync() { return File()->pMethods->xSync(File(), SQLITE_SYNC_FULL); }

 private:
  sqlite3_file* File() { return reinterpret_cast<sqlite3_file*>(memory_.get()); }

  // Must live as long as the file is open, since a VFS may keep the pointer to the name it was
  // given until xClose.
  std::string path_;
  std::unique_ptr<std::max_align_t[]> memory_;
  bool opened_ = false;
};

// Loses every unsynced change and then clears the plan, so the VFS works again for whatever the
// test does next.
void CutDroppingEverything() {
  faultvfs::SetPlan({faultvfs::Action::None, 0, faultvfs::AllCalls, faultvfs::Error::IoError,
                     faultvfs::PowerCutMode::DropAll});
  faultvfs::SimulatePowerCutNow();
  faultvfs::SetPlan({});
}

// One call of a RawFile script. A sync uses neither offset nor bytes, and a truncate has no bytes.
struct Step {
  enum Kind { Write, Truncate, Sync } kind;
  std::int64_t offset;  // write: where; truncate: the new size
  std::string bytes;
};

// Undoing the unsynced changes must give back the synced bytes exactly,
// however the changes overlap, cut the file and grow it again.
TEST(FaultVfsUndo, ACutDroppingEverythingLeavesExactlyWhatWasSynced) {
  faultvfs::Install();
  const std::string page(4096, 'p');
  // In "overlapping writes" the synced file is 4096 bytes of p; the writes then cover bytes 50 to
  // 299 and grow it to 4500, and the cut must give back the 4096. In "a write past the end" the
  // size goes from 100 to 9010, 5000 and 20000, and must return to 100.
  const struct {
    const char* title;
    std::vector<Step> steps;
  } rows[] = {
      {"growing writes", {{Step::Write, 0, page}, {Step::Sync, 0, ""}, {Step::Write, 4096, page}}},
      {"overlapping writes",
       {{Step::Write, 0, page},
        {Step::Sync, 0, ""},
        {Step::Write, 100, std::string(200, 'a')},
        {Step::Write, 50, std::string(200, 'b')},
        {Step::Write, 4000, std::string(500, 'c')}}},
      {"a truncate followed by writes over what it cut",
       {{Step::Write, 0, page + page},
        {Step::Sync, 0, ""},
        {Step::Truncate, 32, ""},
        {Step::Write, 0, std::string(32, 'h')},
        {Step::Write, 32, std::string(5000, 'f')}}},
      {"a header rewritten after a truncate to nothing",
       {{Step::Write, 0, page},
        {Step::Sync, 0, ""},
        {Step::Truncate, 0, ""},
        {Step::Write, 0, std::string(32, 'h')}}},
      {"a write past the end, then a truncate into the hole",
       {{Step::Write, 0, std::string(100, 's')},
        {Step::Sync, 0, ""},
        {Step::Write, 9000, std::string(10, 'x')},
        {Step::Truncate, 5000, ""},
        {Step::Truncate, 20000, ""}}},
      {"only some changes synced",
       {{Step::Write, 0, page},
        {Step::Write, 0, std::string(10, 'n')},
        {Step::Sync, 0, ""},
        {Step::Truncate, 10, ""},
        {Step::Write, 8, std::string(100, 'u')}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    faultvfs::SetPlan({});
    testsupport::TempDir dir;
    const std::string path = dir.File("raw.db");
    std::string synced;
    {
      RawFile file(path);
      ASSERT_TRUE(file.Opened());
      for (const Step& step : row.steps) {
        switch (step.kind) {
          case Step::Write:
            ASSERT_EQ(file.Write(step.offset, step.bytes), SQLITE_OK);
            break;
          case Step::Truncate:
            ASSERT_EQ(file.Truncate(step.offset), SQLITE_OK);
            break;
          case Step::Sync:
            ASSERT_EQ(file.Sync(), SQLITE_OK);
            // The expected bytes are taken from the file itself at each sync, so the last sync of
            // a script decides what must remain.
            synced = ReadAll(path);
            break;
        }
      }
      // Shows that the unsynced steps did reach the file. Otherwise the cut would have nothing to
      // undo and the test would pass for nothing.
      ASSERT_NE(ReadAll(path), synced);
      CutDroppingEverything();
    }
    EXPECT_EQ(ReadAll(path), synced);
  }
}

// A write the disk refused never happened, so no power cut may land it.
TEST(FaultVfsUndo, AWriteTheDiskRefusedNeverLands) {
  faultvfs::Install();
  const std::string synced(1000, 's');
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    faultvfs::SetPlan({});
    testsupport::TempDir dir;
    const std::string path = dir.File("f");
    RawFile file(path);
    ASSERT_EQ(file.Write(0, synced), SQLITE_OK);
    ASSERT_EQ(file.Sync(), SQLITE_OK);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // A write over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write return an error.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The limit
    // makes the system itself refuse the write, where a plan would only pretend to.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Starts at 8192, wholly beyond the limit of 4096, so not one byte of it is written.
    const int refused = file.Write(8192, std::string(100, 'r'));
    // Limit and handler are put back before the assertion, which may leave the test at once and
    // would pass them on to later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_NE(refused, SQLITE_OK);
    // Drop with a seed and not DropAll, which would lose the write in any case and so show nothing
    // about a refused one.
    faultvfs::SetPlan({faultvfs::Action::None, 0, faultvfs::AllCalls, faultvfs::Error::IoError,
                       faultvfs::PowerCutMode::Drop, seed});
    faultvfs::SimulatePowerCutNow();
    faultvfs::SetPlan({});
    EXPECT_EQ(ReadAll(path), synced) << "seed " << seed;
  }
}

// The log follows files, not names: what one file did before a power cut is
// never undone into another that took its name, and a sync of one file
// writes out nothing of another.
TEST(FaultVfsUndo, EachFileKeepsItsOwnChangesWhateverHappensToItsName) {
  faultvfs::Install();
  const std::string synced(3000, 's');
  const std::string unsynced(5000, 'u');
  const struct {
    const char* title;
    // Leaves the name "f" with what a cut dropping every unsynced change
    // must leave there.
    std::function<std::string(const testsupport::TempDir&)> script;
  } rows[] = {
      {"a name deleted and made again behind the VFS",
       [&](const testsupport::TempDir& dir) {
         {
           RawFile old(dir.File("f"));
           // Changes that belong to the file about to be removed. Undone by name, they would
           // strike the new file f, which holds 3000 good bytes.
           old.Write(0, unsynced);
         }
         std::filesystem::remove(dir.File("f"));
         WriteAll(dir.File("f"), synced);  // around the VFS
         return synced;
       }},
      {"a file renamed over the name",
       [&](const testsupport::TempDir& dir) {
         {
           RawFile replaced(dir.File("f"));
           replaced.Write(0, unsynced);
         }
         RawFile built(dir.File("f.tmp"));
         built.Write(0, synced);
         built.Sync();
         // The synced 3000 bytes are overwritten and the file grows to 5000 before it takes the
         // name f. The cut must find these changes under the new name and undo them there.
         built.Write(0, unsynced);
         std::rename(dir.File("f.tmp").c_str(), dir.File("f").c_str());
         return synced;
       }},
      {"a sync of the file that had the name before",
       [&](const testsupport::TempDir& dir) {
         RawFile old(dir.File("f"));
         old.Write(0, synced);
         std::filesystem::rename(dir.File("f"), dir.File("old"));
         RawFile now(dir.File("f"));
         now.Write(0, unsynced);
         // Syncs the file now called old. The one called f has 5000 unsynced bytes, which this
         // must not make durable, so f ends empty.
         old.Sync();
         return std::string();
       }},
      {"a sync through another handle of the same file",
       [&](const testsupport::TempDir& dir) {
         RawFile writer(dir.File("f"));
         RawFile syncer(dir.File("f"));
         writer.Write(0, synced);
         // A sync covers the file, whichever handle asks for it: the 3000 bytes written through
         // writer stay, and only the later 5000 are undone.
         syncer.Sync();
         writer.Write(0, unsynced);
         return synced;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    faultvfs::SetPlan({});
    testsupport::TempDir dir;
    // The script's handles are closed when it returns, so the cut also has to undo changes of
    // files that are no longer open.
    const std::string expected = row.script(dir);
    CutDroppingEverything();
    EXPECT_EQ(ReadAll(dir.File("f")), expected);
  }
}

TEST(FaultVfsPlan, EnvironmentFormRoundTrips) {
  // Each field differs from its neighbours and from a plain default, and two kinds are joined, so
  // a field left out or swapped would show in the text.
  const faultvfs::Plan plan{faultvfs::Action::PowerCut,         42,
                            faultvfs::Writes | faultvfs::Syncs, faultvfs::Error::DiskFull,
                            faultvfs::PowerCutMode::Tear,       7};
  EXPECT_EQ(faultvfs::Describe(plan),
            "action=power-cut;at=42;kinds=ws;error=full;mode=tear;seed=7");
}

}  // namespace
