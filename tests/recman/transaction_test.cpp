// The process transaction over several files, and several threads at once.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "recman/btrcall.h"
#include "tests/support/engine_file.h"
#include "tests/support/storage_check.h"
#include "tests/support/temp_dir.h"

namespace recmantest {
namespace {

using testsupport::CreateErrorFile;
using testsupport::EngineFile;
using testsupport::IntegrityCheck;

// Every non-zero status counts as absent, not only a missing key.
bool Has(EngineFile& file, std::int16_t number) {
  return file.Get(BTR_OP_GET_EQUAL, number) == 0;
}

// Two files, A.ERR and B.ERR, each open before a test starts. dir_ is declared first and so
// destroyed last, after both handles are gone.
class TransactionTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A.ERR", "B.ERR"}) {
      paths_.push_back(dir_.File(name));
      ASSERT_EQ(CreateErrorFile(paths_.back()), 0);
    }
    ASSERT_EQ(a_.Open(paths_[0]), 0);
    ASSERT_EQ(b_.Open(paths_[1]), 0);
  }
  // The transaction belongs to the process, not to a fixture, so one left going by a failed
  // assertion would run on into the next test. With none going the call answers 39, which is
  // ignored here.
  void TearDown() override { EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION); }

  testsupport::TempDir dir_;
  std::vector<std::string> paths_;
  EngineFile a_;
  EngineFile b_;
};

TEST_F(TransactionTest, BeginEndAndAbortInTurn) {
  // 19 begins, 20 ends and 21 aborts. The rows share one state, so their order matters: the second
  // 19 answers 37 because the first is still going, and each 20 or 21 without a begin before it
  // answers 39.
  const struct {
    std::uint16_t operation;
    std::int16_t status;
  } rows[] = {{20, 39}, {21, 39}, {19, 0}, {19, 37}, {20, 0}, {20, 39}, {19, 0}, {21, 0}, {21, 39}};
  for (const auto& row : rows)
    EXPECT_EQ(EngineFile::TransactionCall(row.operation), row.status)
        << "operation " << row.operation;
}

TEST_F(TransactionTest, AbortUndoesEveryFile) {
  ASSERT_EQ(a_.Insert(1), 0);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), 0);
  ASSERT_EQ(a_.Insert(2), 0);
  ASSERT_EQ(b_.Insert(2), 0);
  std::int16_t one = 1;
  ASSERT_EQ(a_.Get(BTR_OP_GET_EQUAL, one), 0);
  ASSERT_EQ(a_.Update(1, "changed"), 0);
  ASSERT_EQ(a_.Insert(2), 5);  // a failed write leaves the transaction going
  // Both inserts must be visible before the abort, or their absence afterwards would prove
  // nothing.
  EXPECT_TRUE(Has(a_, 2));
  EXPECT_TRUE(Has(b_, 2));
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION), 0);
  EXPECT_FALSE(Has(a_, 2));
  EXPECT_FALSE(Has(b_, 2));
  std::string name;
  // Record 1 was inserted before the transaction began, so it stays, with only its update undone.
  ASSERT_EQ(a_.Get(BTR_OP_GET_EQUAL, one, &name), 0);
  EXPECT_EQ(name, "");
}

TEST_F(TransactionTest, EndCommitsEveryFile) {
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), 0);
  ASSERT_EQ(a_.Insert(3), 0);
  ASSERT_EQ(b_.Insert(4), 0);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), 0);
  // Reading through new opens shows that the records outlast the handles that wrote them.
  ASSERT_EQ(a_.Close(), 0);
  ASSERT_EQ(b_.Close(), 0);
  EngineFile a;
  EngineFile b;
  ASSERT_EQ(a.Open(paths_[0]), 0);
  ASSERT_EQ(b.Open(paths_[1]), 0);
  EXPECT_TRUE(Has(a, 3));
  EXPECT_TRUE(Has(b, 4));
}

TEST_F(TransactionTest, AFileClosedDuringTheTransactionIsStillPartOfIt) {
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), 0);
  ASSERT_EQ(a_.Insert(5), 0);
  ASSERT_EQ(a_.Close(), 0);
  {
    // Its connection lives on until the end, shared by a new open.
    EngineFile again;
    ASSERT_EQ(again.Open(paths_[0]), 0);
    // The insert is not committed yet; the new open sees it only because it shares the connection.
    EXPECT_TRUE(Has(again, 5));
  }
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), 0);
  // b_ closes too before the count, since an open database may keep side files beside it. Exactly
  // A.ERR and B.ERR may remain.
  ASSERT_EQ(b_.Close(), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 2);
  EngineFile a;
  ASSERT_EQ(a.Open(paths_[0]), 0);
  EXPECT_TRUE(Has(a, 5));
}

TEST(ThreadsTest, BlocksUsedFromSeveralThreadsAtOnce) {
  testsupport::TempDir dir;
  const std::string shared = dir.File("SHARED.ERR");
  ASSERT_EQ(CreateErrorFile(shared), 0);
  constexpr int Threads = 4;
  constexpr int PerThread = 40;
  std::vector<std::string> own;
  for (int t = 0; t < Threads; ++t) {
    own.push_back(dir.File("OWN" + std::to_string(t) + ".ERR"));
    ASSERT_EQ(CreateErrorFile(own.back()), 0);
  }
  // One slot for each thread, so the counts need no lock.
  std::array<int, Threads> failures{};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    // t is copied because the loop goes on changing it; everything else is shared by reference and
    // outlives the joins below.
    threads.emplace_back([&, t] {
      EngineFile mine;
      EngineFile common;
      if (mine.Open(own[static_cast<std::size_t>(t)]) != 0 || common.Open(shared) != 0) {
        ++failures[static_cast<std::size_t>(t)];
        return;
      }
      for (int i = 0; i < PerThread; ++i) {
        // Key ranges do not overlap: thread 3 inserts 3000 to 3039. A duplicate in the shared file
        // is therefore a failure.
        const auto number = static_cast<std::int16_t>(t * 1000 + i);
        // Starts at 85, file in use, to enter the loop; only that answer is retried. The thread's
        // own file has no other user, so 85 from it counts as a failure.
        std::int16_t status = 85;
        while (status == 85)
          status = common.Insert(number);
        if (status != 0 || mine.Insert(number) != 0 || !Has(common, number))
          ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures, (std::array<int, Threads>{}));
  EngineFile file;
  ASSERT_EQ(file.Open(shared), 0);
  std::vector<std::uint8_t> statistics;
  ASSERT_EQ(file.Stat(statistics), 0);
  // The record count is at bytes 6 and 7, low byte first: 4 threads of 40 records make 160, stored
  // as 0xA0 0x00.
  EXPECT_EQ(statistics[6] | statistics[7] << 8, Threads * PerThread);
  EXPECT_EQ(IntegrityCheck(shared), "ok");
}

}  // namespace
}  // namespace recmantest
