// Several processes on one file: locks answer at once, exclusive opens keep
// everyone else out, and a process killed at any moment loses nothing it
// reported done.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "internal/file_system.h"
#include "internal/test_hooks.h"
#include "recman/btrcall.h"
#include "tests/recman/child_answer.h"
#include "tests/support/engine_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/line_child.h"
#include "tests/support/storage_check.h"
#include "tests/support/temp_dir.h"

namespace recmantest {
namespace {

using testsupport::ChildEnd;
using testsupport::CreateErrorFile;
using testsupport::EngineFile;
using testsupport::IntegrityCheck;
using testsupport::LineChild;

std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The test child (child_main.cpp), told to quit by the end of its input
// and given 5 s to close its files.
LineChild StartChild(const std::string& file) {
  return LineChild(RECMAN_TEST_CHILD, {file}, {}, ChildEnd::CloseInput);
}

class ProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("BTRIEVE.ERR");
    ASSERT_EQ(CreateErrorFile(path_), BTR_SUCCESS);
  }

  testsupport::TempDir dir_;
  std::string path_;
};

TEST_F(ProcessTest, AWriteLockOfAnotherProcessAnswersFileInUseAtOnce) {
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(child.Ask("begin"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(child.Ask("insert 1"), ChildAnswer(BTR_SUCCESS));

  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(file.Insert(2), BTR_FILE_IN_USE);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  std::int16_t number = 0;
  EXPECT_EQ(file.Get(BTR_OP_GET_FIRST, number), BTR_END_OF_FILE)
      << "readers go on, without the uncommitted record";
  std::int16_t ignored = 0;
  ASSERT_EQ(file.Insert(2), BTR_FILE_IN_USE);
  ASSERT_EQ(file.Get(BTR_OP_GET_FIRST, ignored), BTR_END_OF_FILE);

  ASSERT_EQ(child.Ask("end"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(file.Insert(2), BTR_SUCCESS);
  number = 1;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
  EXPECT_EQ(child.Ask("get 5 2"), ChildAnswer(BTR_SUCCESS, 2));
}

TEST_F(ProcessTest, ATransactionWaitsForNoOne) {
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(child.Ask("begin"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(child.Ask("insert 1"), ChildAnswer(BTR_SUCCESS));
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
  std::int16_t number = 0;
  EXPECT_EQ(file.Get(BTR_OP_GET_FIRST, number), BTR_FILE_IN_USE);  // joining takes the write lock
  EXPECT_EQ(EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION), BTR_SUCCESS);
  ASSERT_EQ(child.Ask("abort"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
  EXPECT_EQ(file.Insert(3), BTR_SUCCESS);
  EXPECT_EQ(child.Ask("insert 4"), ChildAnswer(BTR_FILE_IN_USE));
  EXPECT_EQ(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), BTR_SUCCESS);
  EXPECT_EQ(child.Ask("insert 4"), ChildAnswer(BTR_SUCCESS));
}

TEST_F(ProcessTest, ExclusiveOpensKeepOthersOutBothWays) {
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open -4"), ChildAnswer(BTR_SUCCESS));
  for (std::int8_t mode : {std::int8_t{0}, std::int8_t{-2}, std::int8_t{-4}}) {
    EngineFile file;
    EXPECT_EQ(file.Open(path_, mode), BTR_FILE_IN_USE) << "mode " << int{mode};
  }
  ASSERT_EQ(child.Ask("close"), ChildAnswer(BTR_SUCCESS));

  EngineFile file;
  ASSERT_EQ(file.Open(path_, -2), BTR_SUCCESS);
  EXPECT_EQ(child.Ask("open -4"), ChildAnswer(BTR_FILE_IN_USE));
  EXPECT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(child.Ask("close"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(file.Close(), BTR_SUCCESS);
  EXPECT_EQ(child.Ask("open -4"), ChildAnswer(BTR_SUCCESS));
}

TEST_F(ProcessTest, NextAndPreviousFollowAnotherProcessesChanges) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  ASSERT_EQ(file.Insert(1), BTR_SUCCESS);
  ASSERT_EQ(file.Insert(5), BTR_SUCCESS);
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));
  std::int16_t number = 0;
  ASSERT_EQ(file.Get(BTR_OP_GET_FIRST, number), BTR_SUCCESS);
  ASSERT_EQ(child.Ask("insert 3"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(file.Get(BTR_OP_GET_NEXT, number), BTR_SUCCESS);
  EXPECT_EQ(number, 3);
  ASSERT_EQ(child.Ask("delete 5"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(child.Ask("insert 2"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(file.Get(BTR_OP_GET_NEXT, number), BTR_END_OF_FILE);
  ASSERT_EQ(file.Get(BTR_OP_GET_PREVIOUS, number), BTR_SUCCESS);
  EXPECT_EQ(number, 2);
}

// A scan in a read transaction reads one snapshot: another process's
// transaction that inserts one record and deletes another meanwhile is not
// held up, and the scan sees neither half of it.
TEST_F(ProcessTest, AReadTransactionSeesOneSnapshotAndLocksNoWriterOut) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  for (const std::int16_t n : {std::int16_t{1}, std::int16_t{2}, std::int16_t{4}})
    ASSERT_EQ(file.Insert(n), BTR_SUCCESS);
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));

  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION, BTR_TRANSACTION_READ),
            BTR_SUCCESS);
  std::int16_t number = 0;
  ASSERT_EQ(file.Get(BTR_OP_GET_FIRST, number), BTR_SUCCESS);
  EXPECT_EQ(number, 1);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(child.Ask("begin"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(child.Ask("insert 3"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(child.Ask("delete 2"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(child.Ask("end"), ChildAnswer(BTR_SUCCESS));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  std::vector<std::int16_t> seen = {number};
  while (file.Get(BTR_OP_GET_NEXT, number) == BTR_SUCCESS)
    seen.push_back(number);
  EXPECT_EQ(seen, (std::vector<std::int16_t>{1, 2, 4}));
  number = 3;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_KEY_NOT_FOUND);
  // Nothing may be written in it, and nothing is.
  EXPECT_EQ(file.Insert(7), BTR_ACCESS_DENIED);
  number = 4;
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
  EXPECT_EQ(file.Update(4, "changed"), BTR_ACCESS_DENIED);
  EXPECT_EQ(file.Delete(), BTR_ACCESS_DENIED);
  EXPECT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), BTR_TRANSACTION_ACTIVE);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), BTR_SUCCESS);

  // After its end the reader sees the writer's whole transaction.
  seen.clear();
  for (std::uint16_t op = BTR_OP_GET_FIRST; file.Get(op, number) == BTR_SUCCESS;
       op = BTR_OP_GET_NEXT)
    seen.push_back(number);
  EXPECT_EQ(seen, (std::vector<std::int16_t>{1, 3, 4}));
  number = 7;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_KEY_NOT_FOUND);
  std::string name;
  number = 4;
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number, &name), BTR_SUCCESS);
  EXPECT_EQ(name, "");
  // Abort ends one as well, and writes work again.
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION, BTR_TRANSACTION_READ),
            BTR_SUCCESS);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION), BTR_SUCCESS);
  EXPECT_EQ(file.Insert(7), BTR_SUCCESS);
}

// Two editors load one record and both save: the second save, made through
// a read from before the first, answers 80 and writes nothing.
TEST_F(ProcessTest, AnUpdateThroughAReadThatAnotherProcessOvertookAnswersRecordChanged) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  ASSERT_EQ(file.Insert(800, "first"), BTR_SUCCESS);
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));
  ASSERT_EQ(child.Ask("get 5 800"), ChildAnswer(BTR_SUCCESS, 800));

  std::int16_t number = 800;
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
  ASSERT_EQ(file.Update(800, "mine"), BTR_SUCCESS);
  EXPECT_EQ(child.Ask("update 800"), ChildAnswer(BTR_RECORD_CHANGED));
  std::string name;
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number, &name), BTR_SUCCESS);
  EXPECT_EQ(name, "mine");

  // Read anew, the child's save goes through; this process's read is the
  // stale one now.
  ASSERT_EQ(child.Ask("get 5 800"), ChildAnswer(BTR_SUCCESS, 800));
  EXPECT_EQ(child.Ask("update 800"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(file.Update(800, "again"), BTR_RECORD_CHANGED);
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number, &name), BTR_SUCCESS);
  EXPECT_EQ(name, "child");
}

// A create killed before its file is in place leaves its temporary file
// behind; the next create in the folder removes it, with any side file of
// a temporary file that is gone, but never one that a live create builds.
TEST_F(ProcessTest, WhatAKilledCreateLeftIsRemovedByTheNextButNotWhatALiveOneBuilds) {
  const auto temporaries = [&] {
    std::vector<std::string> names;
    for (const std::string& name : Entries(dir_.Path()))
      if (name.rfind(".recman-", 0) == 0) names.push_back(name);
    return names;
  };
  LineChild live = StartChild(dir_.File("B.ERR"));
  live.Send("create-held");
  ASSERT_EQ(live.ReadLine(10000), "building");
  const std::vector<std::string> building = temporaries();
  ASSERT_EQ(building.size(), 1u);
  {
    LineChild killed = StartChild(dir_.File("A.ERR"));
    killed.Send("create-held");
    ASSERT_EQ(killed.ReadLine(10000), "building");
    killed.Kill();
  }
  testsupport::WriteAll(dir_.File(".recman-0123456789abcdef.tmp-wal"), "left by a killed create");
  ASSERT_EQ(temporaries().size(), 3u);

  ASSERT_EQ(CreateErrorFile(dir_.File("C.ERR")), BTR_SUCCESS);
  EXPECT_EQ(temporaries(), building);
  live.Send("go");
  EXPECT_EQ(live.ReadLine(10000), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(Entries(dir_.Path()), (std::vector<std::string>{"B.ERR", "BTRIEVE.ERR", "C.ERR"}));
  EngineFile file;
  EXPECT_EQ(file.Open(dir_.File("B.ERR")), BTR_SUCCESS);
}

// Runs work in a child made by fork; its exit status, or -1.
int InForkedChild(const std::function<int()>& work) {
  const pid_t child = fork();
  if (child == 0) _exit(work());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child made by fork alone inherits the parent's memory, connections
// included; the engine must not let it use them, and gives it one of its
// own instead, in every generation. Each one's handle goes on meanwhile.
TEST_F(ProcessTest, EveryForkedGenerationGetsAnEngineOfItsOwn) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  ASSERT_EQ(file.Insert(1), BTR_SUCCESS);
  // In one generation: the block inherited is unknown, an open of its own
  // writes, and so does the next generation's, which this one outlives.
  std::function<int(EngineFile&, std::int16_t)> generation = [&](EngineFile& inherited,
                                                                 std::int16_t number) {
    std::int16_t key = 1;
    if (inherited.Get(BTR_OP_GET_EQUAL, key) != BTR_FILE_NOT_OPEN) return 1;
    EngineFile own;
    if (own.Open(path_) != BTR_SUCCESS || own.Insert(number) != BTR_SUCCESS) return 2;
    if (number < 3 && InForkedChild([&] { return generation(own, number + 1); }) != 0) return 3;
    key = 1;
    if (own.Get(BTR_OP_GET_EQUAL, key) != BTR_SUCCESS || own.Insert(number + 10) != BTR_SUCCESS)
      return 4;
    return own.Close() == BTR_SUCCESS ? 0 : 5;
  };
  EXPECT_EQ(InForkedChild([&] { return generation(file, 2); }), 0);
  std::vector<std::int16_t> seen;
  std::int16_t number = 0;
  for (std::int16_t status = file.Get(BTR_OP_GET_FIRST, number); status == BTR_SUCCESS;
       status = file.Get(BTR_OP_GET_NEXT, number))
    seen.push_back(number);
  EXPECT_EQ(seen, (std::vector<std::int16_t>{1, 2, 3, 12, 13}));
  EXPECT_EQ(file.Insert(4), BTR_SUCCESS);
}

TEST(NetworkFileSystemTest, KnownTypes) {
  const struct {
    std::int64_t type;
    bool network;
  } rows[] = {{0x6969, true},      {0x517B, true},     {0xFF534D42, true},  {0xFE534D42, true},
              {0x65735546, true},  {0xEF53, false},    {0x01021994, false}, {0x58465342, false},
              {0x9123683E, false}, {0x2FC12FC1, false}};
  for (const auto& row : rows)
    EXPECT_EQ(recman::IsNetworkFileSystemType(row.type), row.network) << std::hex << row.type;
}

// On a network file system the file is held with SQLite's exclusive lock and
// no shared memory: another process stays out whatever it makes of the file
// system, the handles of the one process share the file.
TEST_F(ProcessTest, OnANetworkFileSystemOneProcessHoldsTheFile) {
  recman::testhooks::SimulateFileSystemType(0x6969);
  {
    EngineFile first;
    EngineFile second;
    ASSERT_EQ(first.Open(path_), BTR_SUCCESS);
    ASSERT_EQ(second.Open(path_, -2), BTR_SUCCESS);
    ASSERT_EQ(first.Insert(1), BTR_SUCCESS);
    std::int16_t number = 0;
    EXPECT_EQ(second.Get(BTR_OP_GET_FIRST, number), BTR_SUCCESS);
    for (const std::string& name : Entries(dir_.Path()))
      EXPECT_EQ(name.find("-shm"), std::string::npos) << name;
    LineChild local = StartChild(path_);
    EXPECT_EQ(local.Ask("open 0"), ChildAnswer(BTR_FILE_IN_USE));
    LineChild remote = StartChild(path_);
    ASSERT_EQ(remote.Ask("network"), ChildAnswer(BTR_SUCCESS));
    EXPECT_EQ(remote.Ask("open -2"), ChildAnswer(BTR_FILE_IN_USE));
  }
  recman::testhooks::SimulateFileSystemType(std::nullopt);
  EXPECT_EQ(Entries(dir_.Path()), std::vector<std::string>{"BTRIEVE.ERR"});
  LineChild child = StartChild(path_);
  EXPECT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));
  EXPECT_EQ(child.Ask("get 5 1"), ChildAnswer(BTR_SUCCESS, 1));
}

TEST_F(ProcessTest, AKilledWriterLosesNothingItReported) {
  std::random_device seeds;
  const unsigned seed = seeds();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::set<int> reported;
  for (int round = 0; round < 4; ++round) {
    LineChild child = StartChild(path_);
    ASSERT_EQ(child.Ask("open 0"), ChildAnswer(BTR_SUCCESS));
    child.Send("insert-loop " + std::to_string(round * 5000));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(20 + random() % 200);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto line = child.ReadLine(50);
      if (line) {
        ASSERT_EQ(line->find("stop"), std::string::npos) << *line;
        reported.insert(std::stoi(*line));
      }
    }
    child.Kill();
    // Whatever was still in the pipe was reported before the kill.
    while (const auto line = child.ReadLine(0))
      reported.insert(std::stoi(*line));
  }
  ASSERT_FALSE(reported.empty());
  RecordProperty("reported", static_cast<int>(reported.size()));
  EngineFile file;
  ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
  for (int number : reported) {
    std::int16_t key = static_cast<std::int16_t>(number);
    ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, key), BTR_SUCCESS) << number << " was reported inserted";
  }
  ASSERT_EQ(file.Close(), BTR_SUCCESS);
  EXPECT_EQ(IntegrityCheck(path_), "ok");
}

}  // namespace
}  // namespace recmantest
