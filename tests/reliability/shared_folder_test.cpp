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
    ASSERT_EQ(MakeFileOfRecords(path_, Records), 0);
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

  static std::string Reading(const Contents& contents) { return "read 0 0 " + Describe(contents); }

  ReachableDir place_;
  fs::path folder_;
  std::string path_;
};

struct PlantedCase {
  const char* title;
  std::function<void(const std::string& path)> plant;
  // Whether it may hold frames the file alone lacks: then not even the file
  // is read. Otherwise the file alone is, and nothing written.
  bool mayHoldFrames;
};

const PlantedCase PlantedCases[] = {
    {"a WAL the colleague forged from a copy of the file",
     [](const std::string& path) {
       WorkerProcess forger({"forge", path, "5"});
       EXPECT_EQ(forger.Wait(), 0);
       EXPECT_EQ(forger.RemainingLines(), std::vector<std::string>{"forged"});
     },
     true},
    {"an index of the colleague's",
     [](const std::string& path) {
       WriteAll(path + "-shm", std::string(32768, '\0'));
       GiveToWorker(path + "-shm");
     },
     false},
    {"an empty journal of the colleague's",
     [](const std::string& path) {
       WriteAll(path + "-journal", "");
       GiveToWorker(path + "-journal");
     },
     false},
    {"a WAL of the owner's that anyone may write",
     [](const std::string& path) {
       WriteAll(path + "-wal", "");
       GiveToWorker(path + "-wal", OwnerUser);
       fs::permissions(path + "-wal", fs::perms(0666));
     },
     false},
    {"a link of the colleague's in the WAL's place",
     [](const std::string& path) {
       fs::create_symlink(path + ".elsewhere", path + "-wal");
       GiveToWorker(path + "-wal");
     },
     false},
};

TEST_F(SharedFolder, WhatAColleagueLaysBesideTheFileIsRefusedAndNeverRead) {
  for (const PlantedCase& row : PlantedCases) {
    SCOPED_TRACE(row.title);
    MakeOwnersFile(OwnerUser);
    const std::string before = ReadAll(path_);
    row.plant(path_);

    const UnprivilegedOpens owner = OpenAsAnotherUser(path_, OwnerUser);
    EXPECT_EQ(owner.user, std::to_string(OwnerUser));
    const std::int16_t reads = row.mayHoldFrames ? 46 : 0;
    EXPECT_EQ(owner.opens, (std::array<std::int16_t, 3>{reads, reads, 46}));
    for (const std::string& line : owner.other) {
      if (line.rfind("insert ", 0) == 0) {
        EXPECT_EQ(line, "insert 46");
      }
    }
    // Root passes every permission check, and is refused the same.
    const testsupport::ProgramResult show =
        testsupport::RunProgram({testsupport::BuiltProgram("errfile"), "show", path_, "5"});
    if (row.mayHoldFrames) {
      EXPECT_EQ(show.exitStatus, 1);
      EXPECT_NE(show.err.find("Btrieve Error # 46 - Access to file denied"), std::string::npos)
          << show.err;
    } else {
      EXPECT_EQ(show.exitStatus, 0) << show.err;
      EXPECT_NE(show.out.find("K5V1"), std::string::npos) << show.out;
    }
    EXPECT_EQ(show.out.find("FORGED"), std::string::npos);
    EXPECT_EQ(ReadAll(path_), before);

    // Once the colleague's file is gone, the owner's records are his own.
    for (const char* side : {"-wal", "-shm", "-journal"})
      fs::remove(path_ + side);
    const FileReading reading = ReadContents(path_);
    EXPECT_EQ(reading.status, 0);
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
  EXPECT_EQ(colleague.opens, (std::array<std::int16_t, 3>{0, 0, 46}));
  const std::string records = "records " + std::to_string(Records);
  EXPECT_EQ(colleague.other, (std::vector<std::string>{"insert 46", records, "close 0", "insert 46",
                                                       records, "close 0"}));
  EXPECT_EQ(Entries(folder_), before);

  const UnprivilegedOpens owner = OpenAsAnotherUser(path_, OwnerUser);
  EXPECT_EQ(owner.opens, (std::array<std::int16_t, 3>{0, 0, 0}));
  EXPECT_EQ(owner.other.front(), "insert 0");
  EXPECT_EQ(Entries(folder_), before);
}

// A colleague who may not write reads without the owner's index: the file
// alone while no WAL lies beside it, else the WAL too, through an index of
// his own. The owner never waits for him and copies her WAL into the file
// as she always does; what he reads is each time a committed state, whole
// records even while she writes, and the latest one once she is done. He
// leaves nothing of his own beside the file.
TEST_F(SharedFolder, AReaderWithoutTheIndexReadsCommittedStatesWhateverTheOwnerWrites) {
  MakeOwnersFile(0);
  WorkerProcess reader({"reader", path_});
  ASSERT_EQ(reader.ReadLine(10000), "user " + WorkerUser());
  ASSERT_EQ(reader.ReadLine(10000), "open 0");

  EngineFile owner;
  ASSERT_EQ(owner.Open(path_), 0);
  Contents contents = FirstContents();
  std::uint32_t version = 1;
  const auto write = [&](int count) {
    for (int n = 0; n < count; ++n) {
      const Effect update{'U', static_cast<std::int16_t>(1 + n % Records), ++version};
      ASSERT_EQ(DoEffect(owner, update), 0);
      Apply({update}, contents);
    }
  };
  // A busy answer while she copies her WAL into the file is a clear one.
  const auto readLatest = [&] {
    std::string answer;
    for (int attempt = 0; attempt < 20; ++attempt) {
      answer = reader.Ask("read");
      if (answer.rfind("read 85 0 ", 0) != 0) break;
    }
    return answer;
  };
  // Past SQLite's 1,000 pages, at which a WAL is copied into the file.
  for (int round = 0; round < 8; ++round) {
    write(200);
    EXPECT_EQ(readLatest(), Reading(contents)) << "round " << round;
  }
  for (int round = 0; round < 10; ++round) {
    reader.Send("read");
    write(30);
    const std::optional<std::string> answer = reader.ReadLine(10000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->rfind("read 0 0 ", 0) == 0 || answer->rfind("read 85 0 ", 0) == 0)
        << *answer;
  }
  EXPECT_EQ(readLatest(), Reading(contents));
  for (const auto& entry : Entries(folder_))
    EXPECT_EQ(entry.substr(0, 2), "0/") << entry;
  EXPECT_EQ(reader.Ask("close"), "close 0");
  ASSERT_EQ(owner.Close(), 0);
  EXPECT_EQ(Entries(folder_), std::set<std::string>{"0/f.err"});
  const FileReading reading = ReadContents(path_);
  EXPECT_EQ(reading.contents, contents);
  EXPECT_EQ(reading.damaged, 0);
  std::array<char, 1024> report{};
  EXPECT_EQ(RecmanVerify(path_.c_str(), report.data(), report.size()), 0) << report.data();
}

// A worker that drops to another user: its first line says who it became.
void ExpectStarted(WorkerProcess& worker, unsigned user) {
  ASSERT_EQ(worker.ReadLine(10000).value_or("no answer"),
            "user " + (user != 0 ? std::to_string(user) : WorkerUser()));
}

off_t SizeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// A colleague who may only read holds a read lock over every byte of the
// file and of all he can open beside it (the index's write lock, byte 120,
// among them, were it his to open): the owner's writes go on all the same.
TEST_F(SharedFolder, NothingAReaderWhoMayNotWriteHoldsStopsTheOwnersWrites) {
  MakeOwnersFile(OwnerUser);
  WorkerProcess owner({"session", path_}, WorkerEnvironment(OwnerUser));
  ExpectStarted(owner, OwnerUser);
  ASSERT_EQ(owner.Ask("open 0"), "open 0");
  ASSERT_EQ(owner.Ask("update 1 2"), "update 0");
  struct stat index {};
  ASSERT_EQ(lstat((path_ + "-shm").c_str(), &index), 0);
  // The index lets in no one the file keeps from writing: he cannot read it.
  EXPECT_EQ(index.st_mode & 077, 0u) << std::oct << index.st_mode;

  WorkerProcess squatter({"squat", path_});
  const std::string squat = squatter.ReadLine(10000).value_or("no answer");
  EXPECT_EQ(squat.rfind("squat file:held wal:held", 0), 0u) << squat;
  for (std::uint32_t version = 3; version <= 40; ++version)
    ASSERT_EQ(owner.Ask("update 1 " + std::to_string(version)), "update 0") << version;
  ASSERT_EQ(owner.Ask("close"), "close 0");
  ASSERT_EQ(owner.Ask("open 0"), "open 0");
  EXPECT_EQ(owner.Ask("update 2 2"), "update 0");
  EXPECT_EQ(owner.Ask("get 1"), "get 0 40");
}

// What the Records window of a colleague who may only read asks before it
// reads again: his change count stays while the owner commits nothing, and
// moves once she has, first while he reads the file alone, then through
// the WAL with an index of his own; his next read shows her commit.
TEST_F(SharedFolder, AReadersChangeCountMovesWithTheOwnersCommits) {
  MakeOwnersFile(0);
  WorkerProcess reader({"session", path_});
  ExpectStarted(reader, 0);
  ASSERT_EQ(reader.Ask("open 0"), "open 0");
  std::string seen = reader.Ask("changes");
  ASSERT_EQ(seen.rfind("changes 0 ", 0), 0u) << seen;
  EXPECT_EQ(reader.Ask("changes"), seen) << "nothing committed";
  EngineFile owner;
  ASSERT_EQ(owner.Open(path_), 0);
  for (std::uint32_t version = 2; version <= 3; ++version) {
    SCOPED_TRACE(version);
    std::int16_t number = 1;
    testsupport::Record record;
    ASSERT_EQ(owner.Read(BTR_OP_GET_EQUAL, number, record), 0);
    ASSERT_EQ(owner.UpdateRecord(RecordFor(1, version)), 0);
    const std::string now = reader.Ask("changes");
    EXPECT_NE(now, seen) << "a commit of the owner's";
    EXPECT_EQ(now.rfind("changes 0 ", 0), 0u) << now;
    EXPECT_EQ(reader.Ask("get 1"), "get 0 " + std::to_string(version));
    seen = reader.Ask("changes");
    EXPECT_EQ(reader.Ask("changes"), seen) << "nothing committed since";
  }
  EXPECT_EQ(reader.Ask("close"), "close 0");
}

// A colleague's reader keeps no checkpoint from the owner's file: her WAL
// stays within its bound however long he reads, and what he reads is each
// time a whole committed state or a clear status, never a torn record.
TEST_F(SharedFolder, TheOwnersWalStaysWithinItsBoundWhateverAReaderHolds) {
  constexpr off_t Bound = 8 << 20;
  constexpr std::uint32_t Chunk = 250;
  MakeOwnersFile(OwnerUser);
  WorkerProcess reader({"reader", path_});
  ExpectStarted(reader, 0);
  ASSERT_EQ(reader.ReadLine(10000), "open 0");
  WorkerProcess owner({"session", path_}, WorkerEnvironment(OwnerUser));
  ExpectStarted(owner, OwnerUser);
  ASSERT_EQ(owner.Ask("open 0"), "open 0");

  Contents contents = FirstContents();
  std::uint32_t version = 1;
  std::set<std::string> statuses;
  const auto readWhole = [&](bool mustSeeLatest) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      const std::string answer = reader.Ask("read", 30000);
      if (answer.rfind("read 0 0 ", 0) == 0) {
        if (!mustSeeLatest || answer == Reading(contents)) return answer;
        continue;
      }
      // Busy while the owner copies her WAL into the file, or a read
      // transaction given up: never a torn or damaged record.
      EXPECT_TRUE(answer.rfind("read 85 0 ", 0) == 0 || answer.rfind("read 74 0 ", 0) == 0)
          << answer;
      statuses.insert(answer.substr(0, 7));
    }
    return std::string("no whole reading");
  };
  // Two rounds: the reader alone, then with a colleague who holds every lock
  // a read descriptor can take as well.
  std::optional<WorkerProcess> squatter;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      squatter.emplace(std::vector<std::string>{"squat", path_});
      ASSERT_TRUE(squatter->ReadLine(10000).has_value());
    }
    for (int chunk = 0; chunk < 10; ++chunk) {
      const std::uint32_t first = version + 1, last = version + Chunk;
      ASSERT_EQ(owner.Ask("updates 1 " + std::to_string(first) + " " + std::to_string(last), 60000),
                "updates 0 " + std::to_string(last));
      version = last;
      contents[1] = version;
      EXPECT_LE(SizeOf(path_ + "-wal"), Bound) << "round " << round << ", chunk " << chunk;
      if (round == 0) {
        const std::string reading = readWhole(false);
        EXPECT_EQ(reading.rfind("read 0 0 ", 0), 0u) << reading;
      }
    }
    ASSERT_EQ(owner.Ask("close"), "close 0");
    EXPECT_LE(SizeOf(path_ + "-wal"), Bound) << "round " << round;
    if (round == 0) {
      EXPECT_EQ(readWhole(true), Reading(contents));
      ASSERT_EQ(owner.Ask("open 0"), "open 0");
    }
  }
  squatter.reset();
  EXPECT_EQ(readWhole(true), Reading(contents));
  EXPECT_EQ(reader.Ask("close"), "close 0");
  const FileReading reading = ReadContents(path_);
  EXPECT_EQ(reading.contents, contents);
  EXPECT_EQ(reading.damaged, 0);
}

struct EmptyPlantCase {
  const char* suffix;
  std::size_t size;
};

// Empty side files, or an index without a WAL, hold nothing to play back:
// laid by a colleague beside the owner's file, in a sticky folder where she
// may not remove them, they leave her the reading of her file; a write or a
// create they stand in the way of says which file it is and whose.
TEST_F(SharedFolder, AnEmptySideFileOfAColleaguesLeavesTheOwnerHerFileAndSaysWhatIsInTheWay) {
  const std::string errfile = testsupport::BuiltProgram("errfile");
  const auto asOwner = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), errfile);
    return testsupport::RunProgram(testsupport::AsUser(OwnerUser, 65534, std::move(arguments)));
  };
  if (testsupport::AsUser(OwnerUser, 65534, {"true"}).empty()) GTEST_SKIP() << "no setpriv";
  for (const EmptyPlantCase& row :
       {EmptyPlantCase{"-wal", 0}, EmptyPlantCase{"-shm", 32768}, EmptyPlantCase{"-journal", 0}}) {
    SCOPED_TRACE(row.suffix);
    MakeOwnersFile(OwnerUser);
    const std::string planted = path_ + row.suffix;
    WriteAll(planted, std::string(row.size, '\0'));
    ASSERT_TRUE(GiveToWorker(planted));
    const std::string before = ReadAll(path_);

    const testsupport::ProgramResult show = asOwner({"show", path_, "5"});
    EXPECT_EQ(show.exitStatus, 0) << show.err;
    EXPECT_NE(show.out.find("K5V1"), std::string::npos) << show.out;
    const testsupport::ProgramResult set = asOwner({"set", path_, "5", "--name", "Changed"});
    EXPECT_EQ(set.exitStatus, 1) << set.err;
    EXPECT_NE(set.err.find("f.err" + std::string(row.suffix) + " of user nobody is in the way"),
              std::string::npos)
        << set.err;
    EXPECT_EQ(ReadAll(path_), before);
    for (const auto& entry : fs::directory_iterator(folder_))
      fs::remove(entry.path());
  }
  const std::string fresh = (folder_ / "g.err").string();
  WriteAll(fresh + "-wal", "");
  ASSERT_TRUE(GiveToWorker(fresh + "-wal"));
  const testsupport::ProgramResult made = asOwner({"new", fresh});
  EXPECT_EQ(made.exitStatus, 1) << made.err;
  EXPECT_NE(made.err.find("g.err-wal of user nobody is in the way"), std::string::npos) << made.err;
  EXPECT_FALSE(fs::exists(fresh));
}

// SQLite run as root gives the WAL and the index the file's owner: a file
// of root's laid under their names by a hard link would become the owner's,
// and the index's would be cut to its first bytes. A side file with more
// than one name is refused and left as it was.
TEST_F(SharedFolder, AHardLinkInASideFilesPlaceIsRefusedAndLeftAsItWas) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    SCOPED_TRACE(suffix);
    MakeOwnersFile(OwnerUser);
    const std::string roots = (folder_ / "roots-own").string();
    WriteAll(roots, "root's own, not a side file of anyone's\n");
    fs::permissions(roots, fs::perms(0600));
    ASSERT_EQ(link(roots.c_str(), (path_ + suffix).c_str()), 0);

    const testsupport::ProgramResult show =
        testsupport::RunProgram({testsupport::BuiltProgram("errfile"), "show", path_, "5"});
    // Read around it, refused, or (a journal with bytes in it belongs to
    // another database) the file taken for no file of the engine's.
    EXPECT_TRUE(show.exitStatus == 0 || show.exitStatus == 1 || show.exitStatus == 3) << show.err;
    struct stat after {};
    ASSERT_EQ(lstat(roots.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadAll(roots), "root's own, not a side file of anyone's\n");
    for (const auto& entry : fs::directory_iterator(folder_))
      fs::remove(entry.path());
  }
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
