// The live record count that Stat gives, kept by the file itself in the
// transaction of every write that adds or removes a record, so that no
// open counts the records; files of the earlier format, which keep none,
// are counted as before and stay as they are. And the change count beside
// BTRCALL, which tells a reader whether anyone has committed a change.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/recman/child_answer.h"
#include "tests/support/engine_file.h"
#include "tests/support/line_child.h"
#include "tests/support/storage_check.h"
#include "tests/support/temp_dir.h"

namespace recmantest {
namespace {

using testsupport::ChildEnd;
using testsupport::CreateErrorFile;
using testsupport::EngineFile;
using testsupport::LineChild;
using testsupport::QueryText;

// Changes the file behind the engine's back, as another program would.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // Opened without SQLITE_OPEN_CREATE, so a wrong path fails here instead of leaving an empty
  // database behind.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // Only an EXPECT, so that the close below still runs when a statement fails. One call may carry
  // several statements parted by semicolons, as the test of the earlier format does.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The count is four bytes long, so the answer must reach past offset BTR_FILE_RECORD_COUNT + 3
// before it is read. A shorter answer gives 0xFFFFFFFF, a count no test expects, and the caller's
// comparison fails instead of reading beyond the vector.
std::uint32_t StatCount(EngineFile& file) {
  std::vector<std::uint8_t> statistics;
  EXPECT_EQ(file.Stat(statistics), BTR_SUCCESS);
  return statistics.size() > BTR_FILE_RECORD_COUNT + 3u
             ? BtrGetU32(&statistics[BTR_FILE_RECORD_COUNT])
             : ~std::uint32_t{0};
}

// The buffer starts out unset, so this counts on RecmanVerify leaving a terminated text in it
// whatever status it answers.
std::int16_t Verify(const std::string& path, std::string& report) {
  char text[4096];
  const std::int16_t status = RecmanVerify(path.c_str(), text, sizeof text);
  report = text;
  return status;
}

// Delete takes the record that the block read last, so the number has to be read first. When that
// read fails its status is returned and nothing is deleted.
std::int16_t DeleteNumber(EngineFile& file, std::int16_t number) {
  const std::int16_t read = file.Get(BTR_OP_GET_EQUAL, number);
  return read != BTR_SUCCESS ? read : file.Delete();
}

std::int16_t Transaction(std::uint16_t operation) {
  return EngineFile::TransactionCall(operation);
}

// Each test starts from a newly created file in a folder of its own; a failed assertion in SetUp
// keeps the test body from running.
class RecordCountTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("COUNT.ERR");
    ASSERT_EQ(CreateErrorFile(path_), BTR_SUCCESS);
  }

  testsupport::TempDir dir_;
  std::string path_;
};

// The steps run in order on one open block and each starts from what the one before left, so a
// step moved or added changes every count after it.
TEST_F(RecordCountTest, StatGivesTheCountEveryWriteKeeps) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  const struct {
    const char* step;
    std::function<void()> run;
    std::uint32_t count;
  } steps[] = {
      {"a new file", [] {}, 0},
      {"three inserts",
       [&] {
         for (const std::int16_t n : {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}})
           ASSERT_EQ(file.Insert(n), BTR_SUCCESS);
       },
       3},
      {"a duplicate refused", [&] { ASSERT_EQ(file.Insert(2), BTR_DUPLICATE_KEY); }, 3},
      {"an update",
       [&] {
         std::int16_t number = 3;
         ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
         ASSERT_EQ(file.Update(3, "three"), BTR_SUCCESS);
       },
       3},
      {"a delete", [&] { ASSERT_EQ(DeleteNumber(file, 1), BTR_SUCCESS); }, 2},
      {"a delete overtaken",
       [&] {
         // Both blocks read record 2, then the other one updates it. The delete through the older
         // read is refused, so the record stays and the count must not drop.
         std::int16_t number = 2;
         ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
         EngineFile other;
         ASSERT_EQ(other.Open(path_), BTR_SUCCESS);
         ASSERT_EQ(other.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
         ASSERT_EQ(other.Update(2, "changed"), BTR_SUCCESS);
         ASSERT_EQ(file.Delete(), BTR_RECORD_CHANGED);
       },
       2},
      {"a transaction aborted",
       [&] {
         // Two records are left at this point, 2 and 3. The two inserts make it 4 inside the
         // transaction, and the abort has to take the count back to 2 along with the records.
         ASSERT_EQ(Transaction(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
         ASSERT_EQ(file.Insert(10), BTR_SUCCESS);
         ASSERT_EQ(file.Insert(11), BTR_SUCCESS);
         EXPECT_EQ(StatCount(file), 4u) << "inside it, its own inserts count";
         ASSERT_EQ(Transaction(BTR_OP_ABORT_TRANSACTION), BTR_SUCCESS);
       },
       2},
      {"a transaction committed",
       [&] {
         // Starting from 2 records, the numbers 20 to 29 add ten and deleting 3 takes one away: 2
         // + 10 - 1 = 11.
         ASSERT_EQ(Transaction(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
         for (std::int16_t n = 20; n < 30; ++n)
           ASSERT_EQ(file.Insert(n), BTR_SUCCESS);
         ASSERT_EQ(DeleteNumber(file, 3), BTR_SUCCESS);
         // A refused insert in the middle must neither be counted nor undo the writes before it.
         ASSERT_EQ(file.Insert(21), BTR_DUPLICATE_KEY);
         ASSERT_EQ(Transaction(BTR_OP_END_TRANSACTION), BTR_SUCCESS);
       },
       11},
  };
  // An ASSERT inside a step returns from its lambda only, so the comparisons below still run, and
  // the trace names the step they belong to.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.run();
    EXPECT_EQ(StatCount(file), step.count);
    // Counting the rows in SQL checks the kept count against the table itself, not just against
    // the number expected here.
    EXPECT_EQ(QueryText(path_, "SELECT count(*) FROM records"), std::to_string(step.count));
  }
}

// The count Stat gives is the file's own, not one of the records counted:
// the row changed behind the engine's back shows, and the storage check
// names the difference.
TEST_F(RecordCountTest, StatReadsTheKeptCountAndTheCheckComparesIt) {
  {
    // The inner scope lets go of the file before the row is changed from outside.
    EngineFile file;
    ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
    ASSERT_EQ(file.Insert(1), BTR_SUCCESS);
  }
  // The kept count is a row of sqlite_sequence. With 5 there and one record in the file, an answer
  // of 5 can only come from the row, and an answer of 1 would mean that the records were counted.
  Sql(path_, "UPDATE sqlite_sequence SET seq = 5 WHERE name = 'record count'");
  std::string report;
  EXPECT_EQ(Verify(path_, report), BTR_FILE_DAMAGED);
  EXPECT_EQ(report, "the record count kept is 5, the file holds 1 records\n");
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  // Still 5 after the check and a new open: neither of them corrects the row.
  EXPECT_EQ(StatCount(file), 5u);
}

// A row that another program removed or filled with something else is no
// count: the records are counted, and the check says so.
TEST_F(RecordCountTest, AFileWhoseCountIsGoneIsCounted) {
  {
    EngineFile file;
    ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
    ASSERT_EQ(file.Insert(1), BTR_SUCCESS);
    ASSERT_EQ(file.Insert(2), BTR_SUCCESS);
  }
  // The delete has to come last, since the two updates need a row to change. Text, a negative
  // number and no row at all must each lead to the same answer, the 2 records really there.
  for (const char* change : {"UPDATE sqlite_sequence SET seq = 'many' WHERE name = 'record count'",
                             "UPDATE sqlite_sequence SET seq = -3 WHERE name = 'record count'",
                             "DELETE FROM sqlite_sequence WHERE name = 'record count'"}) {
    SCOPED_TRACE(change);
    Sql(path_, change);
    EngineFile file;
    ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
    EXPECT_EQ(StatCount(file), 2u);
    // Closed before the check and before the next change, so that the next round's open meets the
    // changed row afresh.
    ASSERT_EQ(file.Close(), BTR_SUCCESS);
    std::string report;
    // The difference is still reported after an open and a Stat, so counting the records does not
    // write the row anew.
    EXPECT_EQ(Verify(path_, report), BTR_FILE_DAMAGED);
  }
}

// What an earlier build wrote (format 1, no count kept) opens, is counted,
// and after this build's writes is still format 1, which that build reads.
TEST_F(RecordCountTest, AFileOfTheEarlierFormatIsCountedAndStaysItsFormat) {
  // Turns a new file into one of format 1: the count row goes, and user_version says that none is
  // kept.
  Sql(path_, "DELETE FROM sqlite_sequence WHERE name = 'record count'; PRAGMA user_version = 1");
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  EXPECT_EQ(StatCount(file), 0u);
  // Five inserts, 0 to 4, less the one deleted below leave 4 records, a number that must now come
  // from counting.
  for (std::int16_t n = 0; n < 5; ++n)
    ASSERT_EQ(file.Insert(n), BTR_SUCCESS);
  ASSERT_EQ(DeleteNumber(file, 2), BTR_SUCCESS);
  EXPECT_EQ(StatCount(file), 4u);
  ASSERT_EQ(file.Close(), BTR_SUCCESS);
  // Both marks of the format are looked at: the version is unchanged, and no write has brought the
  // count row back.
  EXPECT_EQ(QueryText(path_, "PRAGMA user_version"), "1");
  EXPECT_EQ(QueryText(path_, "SELECT count(*) FROM sqlite_sequence WHERE name = 'record count'"),
            "0");
  std::string report = "unset";
  // The missing row is no damage here because the file says format 1. In the test above the
  // version was left alone, and the same missing row was reported.
  EXPECT_EQ(Verify(path_, report), BTR_SUCCESS);
  EXPECT_EQ(report, "");
}

TEST_F(RecordCountTest, AnotherProcessesWritesAreCounted) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  ASSERT_EQ(file.Insert(1), BTR_SUCCESS);
  LineChild child(RECMAN_TEST_CHILD, {path_}, {}, ChildEnd::CloseInput);
  ASSERT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(child.Ask("insert 2"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(child.Ask("insert 3"), ChildAnswer(BTR_SUCCESS));
  // The block was opened before the child wrote, so a count remembered from the open or from its
  // own insert would give 1 here.
  EXPECT_EQ(StatCount(file), 3u);
  ASSERT_EQ(child.Ask("delete 1"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(StatCount(file), 2u);
}

// Tests compare the result only for equality with an earlier one; how far the count moves is not
// relied on.
std::uint64_t ChangeCount(EngineFile& file) {
  std::uint64_t count = 0;
  EXPECT_EQ(RecmanChangeCount(file.Block().data(), &count), BTR_SUCCESS);
  return count;
}

// What a reader asks before reading again: the same count while nothing is
// committed, another once anything is, through this process's blocks or
// another process.
TEST_F(RecordCountTest, TheChangeCountMovesOnlyWithCommittedWrites) {
  EngineFile reader;
  EngineFile writer;
  ASSERT_EQ(reader.Open(path_), BTR_SUCCESS);
  ASSERT_EQ(writer.Open(path_), BTR_SUCCESS);
  std::uint64_t seen = ChangeCount(reader);
  // Each call also moves the mark, so it tells what happened since the call before it. Leaving out
  // a call would charge its step's change to the next one.
  const auto changed = [&] {
    const std::uint64_t now = ChangeCount(reader);
    const bool moved = now != seen;
    seen = now;
    return moved;
  };
  std::int16_t number = 0;
  EXPECT_EQ(reader.Get(BTR_OP_GET_FIRST, number), BTR_END_OF_FILE);
  EXPECT_FALSE(changed()) << "a read";
  ASSERT_EQ(writer.Insert(1), BTR_SUCCESS);
  EXPECT_TRUE(changed()) << "an insert through another block";
  // Asking must not itself count as a change.
  EXPECT_FALSE(changed()) << "asked again";
  ASSERT_EQ(writer.Insert(1), BTR_DUPLICATE_KEY);
  EXPECT_FALSE(changed()) << "an insert refused";
  number = 1;
  ASSERT_EQ(writer.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
  EXPECT_FALSE(changed()) << "a read through another block";
  ASSERT_EQ(writer.Update(1, "one"), BTR_SUCCESS);
  EXPECT_TRUE(changed()) << "an update";
  ASSERT_EQ(Transaction(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
  ASSERT_EQ(writer.Insert(2), BTR_SUCCESS);
  ASSERT_EQ(Transaction(BTR_OP_END_TRANSACTION), BTR_SUCCESS);
  // Asked only after the end: the insert and its commit are looked at as one step.
  EXPECT_TRUE(changed()) << "a transaction";

  LineChild child(RECMAN_TEST_CHILD, {path_}, {}, ChildEnd::CloseInput);
  ASSERT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));
  EXPECT_FALSE(changed()) << "another process's open";
  ASSERT_EQ(child.Ask("insert 3"), ChildAnswer(BTR_SUCCESS));
  EXPECT_TRUE(changed()) << "another process's insert";
  ASSERT_EQ(child.Ask("begin"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(child.Ask("delete 3"), ChildAnswer(BTR_SUCCESS));
  // The delete is made but not committed, so a reader asking now has nothing new to read; the
  // count moves with the end below.
  EXPECT_FALSE(changed()) << "another process's transaction before its end";
  ASSERT_EQ(child.Ask("end"), ChildAnswer(BTR_SUCCESS));
  EXPECT_TRUE(changed()) << "another process's transaction";
}

TEST_F(RecordCountTest, TheChangeCountNeedsAnOpenBlockAndSomewhereToGo) {
  EngineFile file;
  std::uint64_t count = 0;
  // A block never opened, no block at all and, at the end, a block closed again all get the same
  // answer.
  EXPECT_EQ(RecmanChangeCount(file.Block().data(), &count), BTR_FILE_NOT_OPEN);
  EXPECT_EQ(RecmanChangeCount(nullptr, &count), BTR_FILE_NOT_OPEN);
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  // The block is open now, so the missing place for the count is all that is left to refuse.
  EXPECT_EQ(RecmanChangeCount(file.Block().data(), nullptr), BTR_DATA_BUFFER_TOO_SHORT);
  ASSERT_EQ(file.Close(), BTR_SUCCESS);
  EXPECT_EQ(RecmanChangeCount(file.Block().data(), &count), BTR_FILE_NOT_OPEN);
}

}  // namespace
}  // namespace recmantest
