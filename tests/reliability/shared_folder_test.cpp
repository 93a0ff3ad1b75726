// A folder that several users share (mode 1777, sticky), a file its owner
// may write and a colleague may only read: nothing the colleague leaves
// beside the file is ever read, played back or copied into it, and his
// reading leaves nothing that could lock the owner out. Two real users: the
// workers drop to nobody and, for the owner, to a second user of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/unprivileged.h"
#include "tests/reliability/worker_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::WriteAll;

constexpr std::int16_t Records = 30;

// owner/name of everything in the folder.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    entries.insert(std::to_string(info.st_uid) + "/" + entry.path().filename().string());
  }
  return entries;
}

class SharedFolder : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "two users besides the tests' own need root";
    folder_ = place_.Path() / "shared";
    ASSERT_TRUE(fs::create_directory(folder_));
    fs::permissions(folder_, fs::perms(01777));
    path_ = (folder_ / "f.err").string();
  }

  // The owner's file with records 1 to Records, mode 644, given to owner
  // (root's when 0).
  void MakeOwnersFile(unsigned owner) {
    ASSERT_EQ(MakeFileOfRecords(path_, Records), BTR_SUCCESS);
    if (owner != 0) {
      ASSERT_TRUE(GiveToWorker(path_, owner));
    }
    fs::permissions(path_, fs::perms(0644));
  }

  static Contents FirstContents() {
    Contents contents;
    for (std::int16_t n = 1; n <= Records; ++n)
      contents[n] = 1;
    return contents;
  }

  static std::string Reading(const Contents& contents) {
    return Said("read", BTR_SUCCESS) + " 0 " + Describe(contents);
  }

  ReachableDir place_;
  fs::path folder_;
  std::string path_;
};

struct PlantedCase {
  const char* title;
  std::function<void(const std::string& path)> plant;
};

const PlantedCase PlantedCases[] = {
    {"a WAL the colleague forged from a copy of the file",
     [](const std::string& path) {
       WorkerProcess forger({"forge", path, "5"});
       EXPECT_EQ(forger.Wait(), 0);
       EXPECT_EQ(forger.RemainingLines(), std::vector<std::string>{"forged"});
     }},
    {"an index of the colleague's",
     [](const std::string& path) {
       WriteAll(path + "-shm", std::string(32768, '\0'));
       GiveToWorker(path + "-shm");
     }},
    {"an empty journal of the colleague's",
     [](const std::string& path) {
       WriteAll(path + "-journal", "");
       GiveToWorker(path + "-journal");
     }},
    {"a WAL of the owner's that anyone may write",
     [](const std::string& path) {
       WriteAll(path + "-wal", "");
       GiveToWorker(path + "-wal", OwnerUser);
       fs::permissions(path + "-wal", fs::perms(0666));
     }},
    {"a link of the colleague's in the WAL's place",
     [](const std::string& path) {
       fs::create_symlink(path + ".elsewhere", path + "-wal");
       GiveToWorker(path + "-wal");
     }},
};

TEST_F(SharedFolder, WhatAColleagueLaysBesideTheFileIsRefusedAndNeverRead) {
  for (const PlantedCase& row : PlantedCases) {
    SCOPED_TRACE(row.title);
    MakeOwnersFile(OwnerUser);
    const std::string before = ReadAll(path_);
    row.plant(path_);

    const UnprivilegedOpens owner = OpenAsAnotherUser(path_, OwnerUser);
    EXPECT_EQ(owner.user, std::to_string(OwnerUser));
    EXPECT_EQ(owner.opens, (std::array<std::int16_t, 3>{BTR_ACCESS_DENIED, BTR_ACCESS_DENIED,
                                                        BTR_ACCESS_DENIED}));
    // Root passes every permission check, and is refused the same.
    const testsupport::ProgramResult show =
        testsupport::RunProgram({testsupport::BuiltProgram("errfile"), "show", path_, "5"});
    EXPECT_EQ(show.exitStatus, 1);
    EXPECT_NE(show.err.find("Btrieve Error # 46 - Access to file denied"), std::string::npos)
        << show.err;
    EXPECT_EQ(show.out.find("FORGED"), std::string::npos);
    EXPECT_EQ(ReadAll(path_), before);

    // Once the colleague's file is gone, the owner's records are his own.
    for (const char* side : {"-wal", "-shm", "-journal"})
      fs::remove(path_ + side);
    const FileReading reading = ReadContents(path_);
    EXPECT_EQ(reading.status, BTR_SUCCESS);
    EXPECT_EQ(reading.contents, FirstContents());
    for (const auto& entry : fs::directory_iterator(folder_))
      fs::remove(entry.path());
  }
}

TEST_F(SharedFolder, AColleagueWhoMayOnlyReadLeavesNothingThatLocksTheOwnerOut) {
  MakeOwnersFile(OwnerUser);
  const std::set<std::string> before = Entries(folder_);
  const UnprivilegedOpens colleague = OpenAsAnotherUser(path_);
  EXPECT_EQ(colleague.user, WorkerUser());
  EXPECT_EQ(colleague.opens,
            (std::array<std::int16_t, 3>{BTR_SUCCESS, BTR_SUCCESS, BTR_ACCESS_DENIED}));
  const std::string records = Said("records", Records);
  const std::string refused = Said("insert", BTR_ACCESS_DENIED);
  const std::string closed = Said("close", BTR_SUCCESS);
  EXPECT_EQ(colleague.other,
            (std::vector<std::string>{refused, records, closed, refused, records, closed}));
  EXPECT_EQ(Entries(folder_), before);

  const UnprivilegedOpens owner = OpenAsAnotherUser(path_, OwnerUser);
  EXPECT_EQ(owner.opens, (std::array<std::int16_t, 3>{BTR_SUCCESS, BTR_SUCCESS, BTR_SUCCESS}));
  EXPECT_EQ(owner.other.front(), Said("insert", BTR_SUCCESS));
  EXPECT_EQ(Entries(folder_), before);
}

// Without an index of the owner's to read through, the colleague reads the
// file itself: it must not change under him, however much the owner
// writes, and what he reads is the file as he opened it. Opened again while
// the owner is at work, he reads through the owner's WAL and index without
// writing either: the committed state, whole records even while the owner
// writes, and still nothing of his own beside the file.
TEST_F(SharedFolder, AReaderReadsOneSnapshotWithoutAnIndexAndCommittedStatesBesideAWriter) {
  MakeOwnersFile(0);
  std::optional<WorkerProcess> reader;
  reader.emplace(std::vector<std::string>{"reader", path_});
  ASSERT_EQ(reader->ReadLine(10000), "user " + WorkerUser());
  ASSERT_EQ(reader->ReadLine(10000), Said("open", BTR_SUCCESS));
  const std::string fileBefore = ReadAll(path_);

  EngineFile owner;
  ASSERT_EQ(owner.Open(path_), BTR_SUCCESS);
  Contents contents = FirstContents();
  std::uint32_t version = 1;
  const auto write = [&](int count) {
    for (int n = 0; n < count; ++n) {
      const Effect update{'U', static_cast<std::int16_t>(1 + n % Records), ++version};
      ASSERT_EQ(DoEffect(owner, update), BTR_SUCCESS);
      Apply({update}, contents);
    }
  };
  // Past SQLite's 1,000 pages, at which a WAL is copied into the file.
  for (int round = 0; round < 8; ++round) {
    write(200);
    EXPECT_EQ(reader->Ask("read"), Reading(FirstContents())) << "round " << round;
    EXPECT_EQ(ReadAll(path_), fileBefore) << "round " << round;
  }
  EXPECT_EQ(reader->Ask("close"), Said("close", BTR_SUCCESS));
  reader.reset();
  // Once he has gone the WAL goes into the file.
  write(1);
  EXPECT_NE(ReadAll(path_), fileBefore);

  reader.emplace(std::vector<std::string>{"reader", path_});
  ASSERT_EQ(reader->ReadLine(10000), "user " + WorkerUser());
  ASSERT_EQ(reader->ReadLine(10000), Said("open", BTR_SUCCESS));
  for (int round = 0; round < 5; ++round) {
    write(20);
    EXPECT_EQ(reader->Ask("read"), Reading(contents)) << "round " << round;
  }
  for (int round = 0; round < 5; ++round) {
    reader->Send("read");
    write(30);
    const std::optional<std::string> answer = reader->ReadLine(10000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->rfind(Said("read", BTR_SUCCESS) + " 0 ", 0), 0u) << *answer;
  }
  EXPECT_EQ(reader->Ask("close"), Said("close", BTR_SUCCESS));
  for (const auto& entry : Entries(folder_))
    EXPECT_EQ(entry.substr(0, 2), "0/") << entry;
  ASSERT_EQ(owner.Close(), BTR_SUCCESS);
  EXPECT_EQ(Entries(folder_), std::set<std::string>{"0/f.err"});
  const FileReading reading = ReadContents(path_);
  EXPECT_EQ(reading.contents, contents);
  EXPECT_EQ(reading.damaged, 0);
  std::array<char, 1024> report{};
  EXPECT_EQ(RecmanVerify(path_.c_str(), report.data(), report.size()), BTR_SUCCESS)
      << report.data();
}

// Read-only media take no side file at all: the file opens for reading all
// the same, in the modes that do not write.
TEST(ReadOnlyMedia, AFileOnThemOpensForReading) {
  if (geteuid() != 0) GTEST_SKIP() << "a file system of its own needs root";
  testsupport::TempDir dir;
  WorkerProcess worker({"read-only-media", dir.Path().string()});
  const int status = worker.Wait();
  const std::vector<std::string> lines = worker.RemainingLines();
  // A container or a chroot may forbid mounting even to root.
  if (lines == std::vector<std::string>{"fail mount"})
    GTEST_SKIP() << "this machine lets no one mount a file system of his own";
  EXPECT_EQ(status, 0);
  const std::string refused = Said("insert", BTR_ACCESS_DENIED);
  const std::string records = Said("records", 30);
  const std::string closed = Said("close", BTR_SUCCESS);
  EXPECT_EQ(lines, (std::vector<std::string>{Said("open 0", BTR_SUCCESS), refused, records, closed,
                                             Said("open -2", BTR_SUCCESS), refused, records, closed,
                                             Said("open -4", BTR_ACCESS_DENIED), "entries 1"}));
}

}  // namespace
}  // namespace reliability
