// The storage check beside BTRCALL: sound files pass, damage is named, and
// files that would not open answer as open does.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "recman/btrcall.h"
#include "tests/support/engine_file.h"
#include "tests/support/storage_check.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::CreateErrorFile;
using testsupport::EngineFile;
using testsupport::IntegrityCheck;

std::int16_t Verify(const std::string& path, std::string& report) {
  char text[4096];
  const std::int16_t status = RecmanVerify(path.c_str(), text, sizeof text);
  report = text;
  return status;
}

// Changes the file behind the engine's back, as damage would.
void Tamper(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class RecmanVerifyTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("v.err");
    ASSERT_EQ(CreateErrorFile(path_), BTR_SUCCESS);
    EngineFile file;
    ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
    for (const std::int16_t n :
         {std::int16_t{-5}, std::int16_t{1}, std::int16_t{2}, std::int16_t{300}})
      ASSERT_EQ(file.Insert(n, "N"), BTR_SUCCESS);
  }

  testsupport::TempDir dir_;
  std::string path_;
};

TEST_F(RecmanVerifyTest, SoundFileAndTheFileStaysUsable) {
  std::string report = "unset";
  EXPECT_EQ(Verify(path_, report), BTR_SUCCESS);
  EXPECT_EQ(report, "");
  // While the file is open elsewhere in the process, too.
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  EXPECT_EQ(Verify(path_, report), BTR_SUCCESS);
  EXPECT_EQ(file.Insert(7), BTR_SUCCESS);
  EXPECT_EQ(IntegrityCheck(path_), "ok");
}

TEST_F(RecmanVerifyTest, NamesRecordsWhoseKeysOrLengthsDisagree) {
  Tamper(path_,
         "UPDATE records SET k0 = x'0000' WHERE id = 2;"
         "UPDATE records SET data = x'01' WHERE id = 3");
  std::string report;
  EXPECT_EQ(Verify(path_, report), BTR_FILE_DAMAGED);
  EXPECT_NE(report.find("record 2: key 0 does not match its bytes\n"), std::string::npos) << report;
  EXPECT_NE(report.find("record 3: 1 bytes, the file's records are 984\n"), std::string::npos)
      << report;
}

// SQLite answers a numbering at its end as it answers a full disk: the
// insert says that the file takes no more records, and the check names it.
TEST_F(RecmanVerifyTest, ANumberingAtItsEndStopsInsertsAndIsNamed) {
  const struct {
    const char* title;
    const char* damage;
  } rows[] = {
      {"the sequence at its end",
       "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'records'"},
      {"a record numbered at the end", "UPDATE records SET id = 9223372036854775807 WHERE id = 4"},
      {"a sequence beyond any number",
       "UPDATE sqlite_sequence SET seq = 1e19 WHERE name = 'records'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    // A fresh file each time, as the fixture makes it.
    std::remove(path_.c_str());
    SetUp();
    Tamper(path_, row.damage);
    {
      EngineFile file;
      ASSERT_EQ(file.Open(path_), 0);
      EXPECT_EQ(file.Insert(9, "nine"), BTR_FILE_FULL);
      std::int16_t number = 2;
      EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), 0);
      EXPECT_EQ(file.Update(2, "changed"), 0);
    }
    std::string report;
    EXPECT_EQ(Verify(path_, report), BTR_FILE_DAMAGED);
    EXPECT_EQ(report,
              "records: no record number is left for an insert (the numbering stands at its end, "
              "9223372036854775807, or is damaged)\n");
  }
}

TEST_F(RecmanVerifyTest, FilesThatWouldNotOpen) {
  std::ofstream(dir_.File("text.err")) << "plain text\n";
  std::string report;
  EXPECT_EQ(Verify(dir_.File("missing.err"), report), BTR_FILE_NOT_FOUND);
  EXPECT_EQ(Verify(dir_.File("text.err"), report), BTR_NOT_OUR_FILE);
  EXPECT_EQ(Verify("", report), BTR_INVALID_FILE_NAME);
  EXPECT_EQ(RecmanVerify(nullptr, nullptr, 0), BTR_INVALID_FILE_NAME);
  // A report of one byte holds just its end.
  char tiny[1] = {'x'};
  Tamper(path_, "UPDATE records SET k0 = x'0000' WHERE id = 1");
  EXPECT_EQ(RecmanVerify(path_.c_str(), tiny, 1), BTR_FILE_DAMAGED);
  EXPECT_EQ(tiny[0], '\0');
}

}  // namespace
