// errfile on files that are not quite what it expects: another layout, a
// path of ordinary length, a name SQLite would read its own way, and a
// colleague who changes a record between errfile's read and its write.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "recfile/record_manager.h"
#include "recman/btrcall.h"
#include "tests/support/engine_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tool/tool_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FileSpec;
using testsupport::ProgramResult;
using testsupport::ReadAll;

ProgramResult Errfile(std::vector<std::string> args, const std::string& folder = "") {
  args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
  testsupport::ChildSetting setting;
  setting.folder = folder;
  return testsupport::RunProgram(args, "", setting);
}

// Files whose layout is not the error-message file's, each with one record
// whose first bytes a 2-byte number 5 would match.
struct LayoutCase {
  const char* title;
  FileSpec spec;
  const char* problem;
};

FileSpec WithKey(testsupport::Segment segment, std::uint16_t recordLength = ErrorRecordLength) {
  FileSpec spec;
  spec.recordLength = recordLength;
  spec.keys = {{segment}};
  return spec;
}

std::vector<LayoutCase> LayoutCases() {
  FileSpec variable = testsupport::ErrorFileSpec();
  variable.fileFlags = BTR_FILE_VARIABLE_LENGTH;
  FileSpec twoKeys = testsupport::ErrorFileSpec();
  twoKeys.keys.push_back({{3, 80, 0, BTR_TYPE_STRING, 0}});
  const char* keys = "the keys are not one unique 16-bit integer key on the number";
  return {
      {"a 255-byte string key", WithKey({1, 255, BTR_KEY_EXTENDED_TYPE, BTR_TYPE_STRING, 0}), keys},
      {"a 10-byte length-prefixed key",
       WithKey({1, 10, BTR_KEY_EXTENDED_TYPE, BTR_TYPE_LENGTH_PREFIXED, 0}), keys},
      {"a 20-byte zero-terminated key",
       WithKey({1, 20, BTR_KEY_EXTENDED_TYPE, BTR_TYPE_ZERO_TERMINATED, 0}), keys},
      {"an 8-byte integer key", WithKey({1, 8, BTR_KEY_EXTENDED_TYPE, BTR_TYPE_INTEGER, 0}), keys},
      {"a key with duplicates",
       WithKey({1, 2, BTR_KEY_EXTENDED_TYPE | BTR_KEY_DUPLICATES, BTR_TYPE_INTEGER, 0}), keys},
      {"a key at position 3", WithKey({3, 2, BTR_KEY_EXTENDED_TYPE, BTR_TYPE_INTEGER, 0}), keys},
      {"two keys", twoKeys, keys},
      {"1000-byte records", WithKey({1, 2, BTR_KEY_EXTENDED_TYPE, BTR_TYPE_INTEGER, 0}, 1000),
       "records are 1000 bytes long, not 984"},
      {"variable-length records", variable, "records are of variable length"},
  };
}

TEST(ForeignLayout, EveryCommandRefusesItBeforeReadingOrWritingARecord) {
  testsupport::TempDir dir;
  const std::string good = dir.File("good.err");
  ASSERT_EQ(testsupport::CreateErrorFile(good), 0);
  for (const LayoutCase& row : LayoutCases()) {
    SCOPED_TRACE(row.title);
    const std::string path = dir.File("foreign.err");
    ASSERT_EQ(testsupport::Create(path, testsupport::CreateBuffer(row.spec)), BTR_SUCCESS);
    {
      testsupport::EngineFile file;
      ASSERT_EQ(file.Open(path), BTR_SUCCESS);
      testsupport::Record record(row.spec.recordLength, 'r');
      record[0] = 5;
      record[1] = 0;
      std::vector<std::uint8_t> key(BTR_MAX_KEY_LENGTH);
      auto length = static_cast<std::uint16_t>(record.size());
      ASSERT_EQ(file.Call(BTR_OP_INSERT, record, length, key), BTR_SUCCESS);
    }
    const std::string before = ReadAll(path);
    const std::string csv = dir.File("in.csv");
    testsupport::WriteAll(csv, "number,name,text\n5,NEW,new text\n");
    // diff and merge answer trouble as diff(1) does.
    const struct {
      std::vector<std::string> command;
      int exitStatus = 3;
    } rows[] = {
        {{"show", path, "5"}},
        {{"set", path, "5", "--name", "NEW"}},
        {{"delete", path, "5"}},
        {{"list", path}},
        {{"export", path}},
        {{"import", path, csv, "--replace"}},
        {{"import", path, csv, "--mirror"}},
        {{"check", path}},
        {{"lint", path}},
        {{"lint", "--against", path, good}},
        {{"export", good, "--format", "po", "--source", path}},
        {{"import", good, csv, "--format", "po", "--source", path}},
        {{"diff", good, path}, 2},
        {{"merge", good, path, good}, 2},
        {{"merge", path, good, good, "-o", dir.File("out.err")}, 2},
    };
    for (const auto& [command, exitStatus] : rows) {
      const ProgramResult result = Errfile(command);
      EXPECT_EQ(result.exitStatus, exitStatus) << command[0];
      EXPECT_EQ(result.err,
                "errfile: not an error-message file: " + path + ": " + row.problem + "\n")
          << command[0];
      EXPECT_EQ(result.out, "") << command[0];
    }
    EXPECT_EQ(ReadAll(path), before);
    fs::remove(path);
  }
}

// Files the record manager does not take at all: another program's
// database, a text file, an empty file. Every command names the file as not
// an error-message file, as it names one of another layout.
TEST(NotAnErrorMessageFile, EveryCommandSaysSoAndChangesNothing) {
  testsupport::TempDir dir;
  const std::string database = dir.File("other.sqlite");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (5);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string passwd = dir.File("passwd");
  testsupport::WriteAll(passwd, "root:x:0:0:root:/root:/bin/bash\n");
  const std::string empty = dir.File("empty.err");
  testsupport::WriteAll(empty, "");
  const std::string csv = dir.File("in.csv");
  testsupport::WriteAll(csv, "number,name,text\n5,NEW,new text\n");
  const struct {
    std::string path;
    const char* why;
  } files[] = {
      {database, "not a file of the record manager"},
      {passwd, "not a file of the record manager"},
      {empty, "the file is empty"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.path);
    const std::string before = ReadAll(file.path);
    const std::vector<std::vector<std::string>> commands = {
        {"list", file.path},
        {"show", file.path, "5"},
        {"set", file.path, "5", "--name", "NEW"},
        {"delete", file.path, "5"},
        {"export", file.path},
        {"import", file.path, csv},
        {"import", file.path, csv, "--dry-run"},
        {"check", file.path},
        {"lint", file.path},
    };
    for (const std::vector<std::string>& command : commands) {
      const ProgramResult result = Errfile(command);
      EXPECT_EQ(result.exitStatus, 3) << command[0];
      EXPECT_EQ(result.err,
                "errfile: not an error-message file: " + file.path + ": " + file.why + "\n")
          << command[0];
      EXPECT_EQ(result.out, "") << command[0];
    }
    EXPECT_EQ(ReadAll(file.path), before);
  }
  EXPECT_EQ(fs::file_size(empty), 0u);
}

// Five folders below a home is an ordinary place for a file; a path longer
// than the record manager takes still works from a working folder it lies
// below, and one that fits in no way is refused with the limit named.
TEST(PathLength, OrdinaryPathsWorkAndOnlyLongerOnesAreRefused) {
  testsupport::TempDir dir;
  fs::path home = dir.Path() / "home" / "someone";
  for (const char* folder : {"projects", "vellumcraft", "data", "messages", "current"})
    home /= folder;
  fs::create_directories(home);
  const std::string ordinary = (home / "messages.err").string();
  ASSERT_GT(ordinary.size(), 79u);
  EXPECT_EQ(Errfile({"new", ordinary}).exitStatus, 0);
  EXPECT_EQ(Errfile({"set", ordinary, "1", "--name", "ONE"}).exitStatus, 0);
  EXPECT_EQ(Errfile({"list", ordinary}).out, "1\tONE\n");

  const fs::path deep = home / std::string(100, 'd') / std::string(100, 'e');
  fs::create_directories(deep);
  const std::string below = (deep / "messages.err").string();
  ASSERT_GT(below.size(), ErrorFile::MaxPathLength);
  const ProgramResult refused = Errfile({"new", below});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.err, "errfile: path is longer than 254 characters: " + below + "\n");
  EXPECT_FALSE(fs::exists(below));
  EXPECT_EQ(Errfile({"new", below}, deep.string()).exitStatus, 0);
  EXPECT_EQ(Errfile({"set", below, "2", "--name", "TWO"}, home.string()).exitStatus, 0);
  EXPECT_EQ(Errfile({"list", below}, deep.string()).out, "2\tTWO\n");
  EXPECT_EQ(Errfile({"check", below}, deep.string()).exitStatus, 0);
}

// Names the database library would take for an in-memory database or a URI
// of its own are plain file names.
TEST(PathLength, NamesTheDatabaseReadsItsOwnWayAreFiles) {
  testsupport::TempDir dir;
  for (const std::string name : {":memory:", "file:messages.err", "file::memory:"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Errfile({"new", name}, dir.Path().string()).exitStatus, 0);
    EXPECT_EQ(Errfile({"set", name, "7", "--name", "SEVEN"}, dir.Path().string()).exitStatus, 0);
    EXPECT_EQ(Errfile({"list", name}, dir.Path().string()).out, "7\tSEVEN\n");
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / name));
  }
}

// A colleague whose write lands between errfile's read of a record and its
// own write: he holds the file's write lock with his change made but not yet
// committed, so that errfile reads the record as it was and its write waits
// for the lock; his commit then comes before errfile's write.
class Colleague {
 public:
  explicit Colleague(const std::string& path) {
    EXPECT_EQ(file_.Open(path), BTR_SUCCESS);
    EXPECT_EQ(testsupport::EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
    std::int16_t number = 5;
    EXPECT_EQ(file_.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
    EXPECT_EQ(file_.UpdateRecord(testsupport::RecordOf(5, "OLD", "their text")), BTR_SUCCESS);
    // Well inside the pause after errfile's first busy answer.
    committer_ = std::thread([] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      EXPECT_EQ(testsupport::EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), BTR_SUCCESS);
    });
  }
  ~Colleague() { committer_.join(); }
  Colleague(const Colleague&) = delete;
  Colleague& operator=(const Colleague&) = delete;

 private:
  testsupport::EngineFile file_;
  std::thread committer_;
};

class Colleagues : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testsupport::CreateErrorFile(path_), BTR_SUCCESS);
    testsupport::EngineFile file;
    ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
    ASSERT_EQ(file.InsertRecord(testsupport::RecordOf(5, "OLD", "old text")), BTR_SUCCESS);
  }

  testsupport::TempDir dir_;
  const std::string path_ = dir_.File("shared.err");
};

TEST_F(Colleagues, SetAndDeleteReadAgainAndKeepWhatTheColleagueChanged) {
  ProgramResult set;
  {
    Colleague colleague(path_);
    set = Errfile({"set", path_, "5", "--name", "NEW"});
  }
  EXPECT_EQ(set.exitStatus, 0);
  EXPECT_EQ(set.err, "");
  EXPECT_EQ(Errfile({"show", path_, "5"}).out, "NEW\ntheir text\n");

  ProgramResult deleted;
  {
    Colleague colleague(path_);
    deleted = Errfile({"delete", path_, "5"});
  }
  EXPECT_EQ(deleted.exitStatus, 0);
  EXPECT_EQ(deleted.err, "");
  EXPECT_EQ(Errfile({"list", path_}).out, "");
}

// A colleague who changes the record before every attempt, through his own
// position block: errfile gives up after its last and says why, once.
std::string overtakingPath;
int overtakingWrites = 0;

std::int16_t OvertakeEveryUpdate(std::uint16_t operation, void* block, void* data,
                                 std::uint16_t* dataLength, void* key, std::uint8_t keyLength,
                                 std::int8_t keyNumber) {
  if (operation == BTR_OP_UPDATE) {
    testsupport::EngineFile colleague;
    std::int16_t number = 5;
    if (colleague.Open(overtakingPath) == BTR_SUCCESS &&
        colleague.Get(BTR_OP_GET_EQUAL, number) == BTR_SUCCESS) {
      colleague.UpdateRecord(
          testsupport::RecordOf(5, "OLD", "their text " + std::to_string(++overtakingWrites)));
    }
  }
  return BTRCALL(operation, block, data, dataLength, key, keyLength, keyNumber);
}

TEST_F(Colleagues, ARecordThatNeverStaysTheSameIsReportedOnce) {
  overtakingPath = path_;
  overtakingWrites = 0;
  ToolFile file(path_);
  ASSERT_TRUE(file.Open(false));
  testing::internal::CaptureStderr();
  bool written = true;
  {
    ScopedRecordManager overtaking(&OvertakeEveryUpdate);
    written = file.WhileOvertaken([&] {
      return file.Read(5) && file.Update(ErrorRecord{5, "NEW", file.Current().Text});
    });
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(overtakingWrites, ErrorFile::MaxWriteAttempts);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "errfile: " + path_ +
                "\nBtrieve Error # 80 - Record has been changed\nBtrieve Opcode # 3 - Update "
                "existing record\n");
  ASSERT_TRUE(file.Read(5));
  EXPECT_EQ(file.Current().Name, "OLD");
}

}  // namespace
