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

// The number is taken by value because Get works on the caller's key variable. Any status but
// success reads as absent, and a call that finds the record also makes it the block's current one.
bool Has(EngineFile& file, std::int16_t number) {
  return file.Get(BTR_OP_GET_EQUAL, number) == BTR_SUCCESS;
}

// The members are destroyed in reverse order, so both blocks go before the folder that holds their
// files.
class TransactionTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A.ERR", "B.ERR"}) {
      paths_.push_back(dir_.File(name));
      ASSERT_EQ(CreateErrorFile(paths_.back()), BTR_SUCCESS);
    }
    ASSERT_EQ(a_.Open(paths_[0]), BTR_SUCCESS);
    ASSERT_EQ(b_.Open(paths_[1]), BTR_SUCCESS);
  }
  // The transaction belongs to the process, not to the fixture. One left open by a failed
  // assertion would make the next test's begin answer BTR_TRANSACTION_ACTIVE. With none open the
  // call just answers BTR_NO_TRANSACTION, which is ignored.
  void TearDown() override { EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION); }

  testsupport::TempDir dir_;
  std::vector<std::string> paths_;
  EngineFile a_;
  EngineFile b_;
};

TEST_F(TransactionTest, BeginEndAndAbortInTurn) {
  // The rows depend on each other. 20 and 21 are refused until 19 has begun a transaction; a
  // second 19 is refused but leaves the first going, as the 20 after it still succeeds; and either
  // of 20 and 21 closes it, so that repeating it is refused.
  const struct {
    std::uint16_t operation;
    std::int16_t status;
  } rows[] = {{20, BTR_NO_TRANSACTION}, {21, BTR_NO_TRANSACTION},
              {19, BTR_SUCCESS},        {19, BTR_TRANSACTION_ACTIVE},
              {20, BTR_SUCCESS},        {20, BTR_NO_TRANSACTION},
              {19, BTR_SUCCESS},        {21, BTR_SUCCESS},
              {21, BTR_NO_TRANSACTION}};
  for (const auto& row : rows)
    EXPECT_EQ(EngineFile::TransactionCall(row.operation), row.status)
        << "operation " << row.operation;
}

TEST_F(TransactionTest, AbortUndoesEveryFile) {
  // Committed before the transaction begins, so the abort has to give this record its old value
  // back, not remove it.
  ASSERT_EQ(a_.Insert(1), BTR_SUCCESS);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
  ASSERT_EQ(a_.Insert(2), BTR_SUCCESS);
  ASSERT_EQ(b_.Insert(2), BTR_SUCCESS);
  std::int16_t one = 1;
  ASSERT_EQ(a_.Get(BTR_OP_GET_EQUAL, one), BTR_SUCCESS);
  ASSERT_EQ(a_.Update(1, "changed"), BTR_SUCCESS);
  ASSERT_EQ(a_.Insert(2), BTR_DUPLICATE_KEY);  // a failed write leaves the transaction going
  EXPECT_TRUE(Has(a_, 2));
  EXPECT_TRUE(Has(b_, 2));
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION), BTR_SUCCESS);
  EXPECT_FALSE(Has(a_, 2));
  EXPECT_FALSE(Has(b_, 2));
  std::string name;
  ASSERT_EQ(a_.Get(BTR_OP_GET_EQUAL, one, &name), BTR_SUCCESS);
  // The insert gave no name, so an empty one shows that the update to "changed" was undone.
  EXPECT_EQ(name, "");
}

TEST_F(TransactionTest, EndCommitsEveryFile) {
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
  ASSERT_EQ(a_.Insert(3), BTR_SUCCESS);
  ASSERT_EQ(b_.Insert(4), BTR_SUCCESS);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), BTR_SUCCESS);
  // Closed and read again through new blocks, so that the records must come from what was
  // committed to the files.
  ASSERT_EQ(a_.Close(), BTR_SUCCESS);
  ASSERT_EQ(b_.Close(), BTR_SUCCESS);
  EngineFile a;
  EngineFile b;
  ASSERT_EQ(a.Open(paths_[0]), BTR_SUCCESS);
  ASSERT_EQ(b.Open(paths_[1]), BTR_SUCCESS);
  EXPECT_TRUE(Has(a, 3));
  EXPECT_TRUE(Has(b, 4));
}

TEST_F(TransactionTest, AFileClosedDuringTheTransactionIsStillPartOfIt) {
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
  ASSERT_EQ(a_.Insert(5), BTR_SUCCESS);
  ASSERT_EQ(a_.Close(), BTR_SUCCESS);
  {
    // Its connection lives on until the end, shared by a new open.
    EngineFile again;
    ASSERT_EQ(again.Open(paths_[0]), BTR_SUCCESS);
    // The insert is not committed yet; the new block sees it because it shares the connection that
    // made it.
    EXPECT_TRUE(Has(again, 5));
  }
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), BTR_SUCCESS);
  // b_ has to be closed as well, or its own side files could still be in the folder. Exactly two
  // entries, A.ERR and B.ERR, then show that the end of the transaction also let go of the file
  // closed earlier.
  ASSERT_EQ(b_.Close(), BTR_SUCCESS);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 2);
  EngineFile a;
  ASSERT_EQ(a.Open(paths_[0]), BTR_SUCCESS);
  EXPECT_TRUE(Has(a, 5));
}

TEST(ThreadsTest, BlocksUsedFromSeveralThreadsAtOnce) {
  testsupport::TempDir dir;
  const std::string shared = dir.File("SHARED.ERR");
  ASSERT_EQ(CreateErrorFile(shared), BTR_SUCCESS);
  constexpr int Threads = 4;
  constexpr int PerThread = 40;
  std::vector<std::string> own;
  for (int t = 0; t < Threads; ++t) {
    own.push_back(dir.File("OWN" + std::to_string(t) + ".ERR"));
    ASSERT_EQ(CreateErrorFile(own.back()), BTR_SUCCESS);
  }
  // One counter for each thread, so no two threads write the same element and no lock is needed.
  // They are read only after the joins.
  std::array<int, Threads> failures{};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    // t is captured by value because the loop goes on changing it; what is captured by reference
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      EngineFile mine;
      EngineFile common;
      if (mine.Open(own[static_cast<std::size_t>(t)]) != BTR_SUCCESS ||
          common.Open(shared) != BTR_SUCCESS) {
        ++failures[static_cast<std::size_t>(t)];
        return;
      }
      for (int i = 0; i < PerThread; ++i) {
        // Gives each thread its own range, 0 to 39, 1000 to 1039 and so on up to 3039, so no
        // insert meets a duplicate and the numbers fit 16 bits.
        const auto number = static_cast<std::int16_t>(t * 1000 + i);
        // Starts as the file in use status so that the loop runs at least once. A lock answers at
        // once instead of waiting, so a thread that finds the shared file taken has to try again
        // itself; its own file has no rival and needs no retry.
        std::int16_t status = 85;
        while (status == BTR_FILE_IN_USE)
          status = common.Insert(number);
        if (status != BTR_SUCCESS || mine.Insert(number) != BTR_SUCCESS || !Has(common, number))
          ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures, (std::array<int, Threads>{}));
  EngineFile file;
  ASSERT_EQ(file.Open(shared), BTR_SUCCESS);
  std::vector<std::uint8_t> statistics;
  ASSERT_EQ(file.Stat(statistics), BTR_SUCCESS);
  // The low 16 bits of the record count, low byte first: 4 threads with 40 inserts each make 160.
  EXPECT_EQ(statistics[6] | statistics[7] << 8, Threads * PerThread);
  EXPECT_EQ(IntegrityCheck(shared), "ok");
}

}  // namespace
}  // namespace recmantest
