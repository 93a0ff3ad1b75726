// Several processes on one file: locks answer at once, exclusive opens keep
// everyone else out, and a process killed at any moment loses nothing it
// reported done.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "internal/file_system.h"
#include "internal/test_hooks.h"
#include "recman/btrcall.h"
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
    ASSERT_EQ(CreateErrorFile(path_), 0);
  }

  testsupport::TempDir dir_;
  std::string path_;
};

TEST_F(ProcessTest, AWriteLockOfAnotherProcessAnswers85AtOnce) {
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), "0");
  ASSERT_EQ(child.Ask("begin"), "0");
  ASSERT_EQ(child.Ask("insert 1"), "0");

  EngineFile file;
  ASSERT_EQ(file.Open(path_), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(file.Insert(2), 85);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  std::int16_t number = 0;
  EXPECT_EQ(file.Get(BTR_OP_GET_FIRST, number), 9)
      << "readers go on, without the uncommitted record";
  std::int16_t ignored = 0;
  ASSERT_EQ(file.Insert(2), 85);
  ASSERT_EQ(file.Get(BTR_OP_GET_FIRST, ignored), 9);

  ASSERT_EQ(child.Ask("end"), "0");
  EXPECT_EQ(file.Insert(2), 0);
  number = 1;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), 0);
  EXPECT_EQ(child.Ask("get 5 2"), "0 2");
}

TEST_F(ProcessTest, ATransactionWaitsForNoOne) {
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), "0");
  ASSERT_EQ(child.Ask("begin"), "0");
  ASSERT_EQ(child.Ask("insert 1"), "0");
  EngineFile file;
  ASSERT_EQ(file.Open(path_), 0);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), 0);
  std::int16_t number = 0;
  EXPECT_EQ(file.Get(BTR_OP_GET_FIRST, number), 85);  // joining takes the write lock
  EXPECT_EQ(EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION), 0);
  ASSERT_EQ(child.Ask("abort"), "0");
  EXPECT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), 0);
  EXPECT_EQ(file.Insert(3), 0);
  EXPECT_EQ(child.Ask("insert 4"), "85");
  EXPECT_EQ(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), 0);
  EXPECT_EQ(child.Ask("insert 4"), "0");
}

TEST_F(ProcessTest, ExclusiveOpensKeepOthersOutBothWays) {
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open -4"), "0");
  for (std::int8_t mode : {std::int8_t{0}, std::int8_t{-2}, std::int8_t{-4}}) {
    EngineFile file;
    EXPECT_EQ(file.Open(path_, mode), 85) << "mode " << int{mode};
  }
  ASSERT_EQ(child.Ask("close"), "0");

  EngineFile file;
  ASSERT_EQ(file.Open(path_, -2), 0);
  EXPECT_EQ(child.Ask("open -4"), "85");
  EXPECT_EQ(child.Ask("open 0"), "0");
  EXPECT_EQ(child.Ask("close"), "0");
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(child.Ask("open -4"), "0");
}

TEST_F(ProcessTest, NextAndPreviousFollowAnotherProcessesChanges) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), 0);
  ASSERT_EQ(file.Insert(1), 0);
  ASSERT_EQ(file.Insert(5), 0);
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), "0");
  std::int16_t number = 0;
  ASSERT_EQ(file.Get(BTR_OP_GET_FIRST, number), 0);
  ASSERT_EQ(child.Ask("insert 3"), "0");
  ASSERT_EQ(file.Get(BTR_OP_GET_NEXT, number), 0);
  EXPECT_EQ(number, 3);
  ASSERT_EQ(child.Ask("delete 5"), "0");
  ASSERT_EQ(child.Ask("insert 2"), "0");
  EXPECT_EQ(file.Get(BTR_OP_GET_NEXT, number), 9);
  ASSERT_EQ(file.Get(BTR_OP_GET_PREVIOUS, number), 0);
  EXPECT_EQ(number, 2);
}

// A scan in a read transaction reads one snapshot: another process's
// transaction that inserts one record and deletes another meanwhile is not
// held up, and the scan sees neither half of it.
TEST_F(ProcessTest, AReadTransactionSeesOneSnapshotAndLocksNoWriterOut) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), 0);
  for (const std::int16_t n : {std::int16_t{1}, std::int16_t{2}, std::int16_t{4}})
    ASSERT_EQ(file.Insert(n), 0);
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), "0");

  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION, BTR_TRANSACTION_READ), 0);
  std::int16_t number = 0;
  ASSERT_EQ(file.Get(BTR_OP_GET_FIRST, number), 0);
  EXPECT_EQ(number, 1);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(child.Ask("begin"), "0");
  EXPECT_EQ(child.Ask("insert 3"), "0");
  EXPECT_EQ(child.Ask("delete 2"), "0");
  EXPECT_EQ(child.Ask("end"), "0");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  std::vector<std::int16_t> seen = {number};
  while (file.Get(BTR_OP_GET_NEXT, number) == 0)
    seen.push_back(number);
  EXPECT_EQ(seen, (std::vector<std::int16_t>{1, 2, 4}));
  number = 3;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), 4);
  // Nothing may be written in it, and nothing is.
  EXPECT_EQ(file.Insert(7), 46);
  number = 4;
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number), 0);
  EXPECT_EQ(file.Update(4, "changed"), 46);
  EXPECT_EQ(file.Delete(), 46);
  EXPECT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), 37);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), 0);

  // After its end the reader sees the writer's whole transaction.
  seen.clear();
  for (std::uint16_t op = BTR_OP_GET_FIRST; file.Get(op, number) == 0; op = BTR_OP_GET_NEXT)
    seen.push_back(number);
  EXPECT_EQ(seen, (std::vector<std::int16_t>{1, 3, 4}));
  number = 7;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), 4);
  std::string name;
  number = 4;
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number, &name), 0);
  EXPECT_EQ(name, "");
  // Abort ends one as well, and writes work again.
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION, BTR_TRANSACTION_READ), 0);
  ASSERT_EQ(EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION), 0);
  EXPECT_EQ(file.Insert(7), 0);
}

// Two editors load one record and both save: the second save, made through
// a read from before the first, answers 80 and writes nothing.
TEST_F(ProcessTest, AnUpdateThroughAReadThatAnotherProcessOvertookAnswers80) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), 0);
  ASSERT_EQ(file.Insert(800, "first"), 0);
  LineChild child = StartChild(path_);
  ASSERT_EQ(child.Ask("open 0"), "0");
  ASSERT_EQ(child.Ask("get 5 800"), "0 800");

  std::int16_t number = 800;
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number), 0);
  ASSERT_EQ(file.Update(800, "mine"), 0);
  EXPECT_EQ(child.Ask("update 800"), "80");
  std::string name;
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number, &name), 0);
  EXPECT_EQ(name, "mine");

  // Read anew, the child's save goes through; this process's read is the
  // stale one now.
  ASSERT_EQ(child.Ask("get 5 800"), "0 800");
  EXPECT_EQ(child.Ask("update 800"), "0");
  EXPECT_EQ(file.Update(800, "again"), 80);
  ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, number, &name), 0);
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

  ASSERT_EQ(CreateErrorFile(dir_.File("C.ERR")), 0);
  EXPECT_EQ(temporaries(), building);
  live.Send("go");
  EXPECT_EQ(live.ReadLine(10000), "0");
  EXPECT_EQ(Entries(dir_.Path()), (std::vector<std::string>{"B.ERR", "BTRIEVE.ERR", "C.ERR"}));
  EngineFile file;
  EXPECT_EQ(file.Open(dir_.File("B.ERR")), 0);
}

// A child made by fork alone inherits the parent's memory, connections
// included; the engine must not let it use them.
TEST_F(ProcessTest, AForkedChildCannotUseTheParentsBlocks) {
  EngineFile file;
  ASSERT_EQ(file.Open(path_), 0);
  ASSERT_EQ(file.Insert(1), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::int16_t number = 1;
    _exit(file.Get(BTR_OP_GET_EQUAL, number) == 3 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::int16_t number = 1;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), 0);
  EXPECT_EQ(file.Insert(2), 0);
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
    ASSERT_EQ(first.Open(path_), 0);
    ASSERT_EQ(second.Open(path_, -2), 0);
    ASSERT_EQ(first.Insert(1), 0);
    std::int16_t number = 0;
    EXPECT_EQ(second.Get(BTR_OP_GET_FIRST, number), 0);
    for (const std::string& name : Entries(dir_.Path()))
      EXPECT_EQ(name.find("-shm"), std::string::npos) << name;
    LineChild local = StartChild(path_);
    EXPECT_EQ(local.Ask("open 0"), "85");
    LineChild remote = StartChild(path_);
    ASSERT_EQ(remote.Ask("network"), "0");
    EXPECT_EQ(remote.Ask("open -2"), "85");
  }
  recman::testhooks::SimulateFileSystemType(std::nullopt);
  EXPECT_EQ(Entries(dir_.Path()), std::vector<std::string>{"BTRIEVE.ERR"});
  LineChild child = StartChild(path_);
  EXPECT_EQ(child.Ask("open 0"), "0");
  EXPECT_EQ(child.Ask("get 5 1"), "0 1");
}

TEST_F(ProcessTest, AKilledWriterLosesNothingItReported) {
  std::random_device seeds;
  const unsigned seed = seeds();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::set<int> reported;
  for (int round = 0; round < 4; ++round) {
    LineChild child = StartChild(path_);
    ASSERT_EQ(child.Ask("open 0"), "0");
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
  ASSERT_EQ(file.Open(path_), 0);
  for (int number : reported) {
    std::int16_t key = static_cast<std::int16_t>(number);
    ASSERT_EQ(file.Get(BTR_OP_GET_EQUAL, key), 0) << number << " was reported inserted";
  }
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(IntegrityCheck(path_), "ok");
}

}  // namespace
}  // namespace recmantest
