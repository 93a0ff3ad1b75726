// A folder two colleagues share through their group (setgid, mode 2775) and
// a file of the owner's that the group may write: the colleague may rename,
// replace and truncate whatever lies beside it. He can spoil the owner's
// writes, but never hang or end her program. Real users: the workers drop
// to the owner and to the colleague, both in the group.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/unprivileged.h"
#include "tests/reliability/worker_process.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

class GroupFolder : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "two users and a group of their own need root";
    folder_ = place_.Path() / "group";
    ASSERT_TRUE(fs::create_directory(folder_));
    ASSERT_EQ(chown(folder_.c_str(), OwnerUser, SharedGroup), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 02775), 0);
    path_ = (folder_ / "f.err").string();
    ASSERT_EQ(MakeFileOfRecords(path_, 30), 0);
    ASSERT_EQ(chown(path_.c_str(), OwnerUser, SharedGroup), 0);
    ASSERT_EQ(chmod(path_.c_str(), 0664), 0);
  }

  std::vector<std::string> Owner() const { return WorkerEnvironment(OwnerUser, SharedGroup); }
  std::vector<std::string> Colleague() const {
    return WorkerEnvironment(ColleagueUser, SharedGroup);
  }

  ReachableDir place_;
  fs::path folder_;
  std::string path_;
};

// An answer the owner may get while her colleague spoils the side files.
bool Clear(const std::string& status) {
  return status == "0" || status == "2" || status == "46" || status == "85" || status == "-1";
}

// While the colleague keeps putting a FIFO (which she may read but not
// write) and a plain file in the WAL's place, each of the owner's opens,
// writes and closes answers at once.
TEST_F(GroupFolder, AFifoInTheWalsPlaceNeverHangsTheOwner) {
  WorkerProcess colleague({"swap-wal", path_}, Colleague());
  ASSERT_EQ(colleague.ReadLine(10000), "swapping");
  std::optional<WorkerProcess> owner;
  owner.emplace(std::vector<std::string>{"session", path_}, Owner());
  ASSERT_EQ(owner->ReadLine(10000), "user " + std::to_string(OwnerUser));
  const int cycles = Scaled(600, 6000);
  int hung = 0;
  std::map<std::string, int> answers;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    owner->Send("cycle 5 " + std::to_string(cycle));
    const std::optional<std::string> answer = owner->ReadLine(10000);
    if (!answer) {
      ++hung;
      owner.emplace(std::vector<std::string>{"session", path_}, Owner());
      ASSERT_EQ(owner->ReadLine(10000), "user " + std::to_string(OwnerUser));
      continue;
    }
    ++answers[*answer];
    std::istringstream words(*answer);
    std::string word, opened, updated, closed;
    words >> word >> opened >> updated >> closed;
    EXPECT_EQ(word, "cycle") << *answer;
    EXPECT_TRUE(Clear(opened) && Clear(updated) && Clear(closed)) << *answer;
  }
  colleague.CloseInput();
  const std::string swapped = colleague.ReadLine(10000).value_or("no answer");
  std::string seen;
  for (const auto& [answer, count] : answers)
    seen += " [" + answer + "] x " + std::to_string(count);
  EXPECT_EQ(hung, 0) << "of " << cycles << " cycles;" << seen << "; " << swapped;
}

// The colleague cuts the shared index to nothing whenever it holds bytes,
// while the owner writes: her program lives on, each write answers 0 or a
// clear status, and what answered 0 is in the file at the end.
TEST_F(GroupFolder, ATruncatedIndexNeverEndsTheOwnersProgram) {
  WorkerProcess owner({"session", path_}, Owner());
  ASSERT_EQ(owner.ReadLine(10000), "user " + std::to_string(OwnerUser));
  ASSERT_EQ(owner.Ask("open 0"), "open 0");
  WorkerProcess colleague({"truncate-index", path_}, Colleague());
  ASSERT_EQ(colleague.ReadLine(10000), "truncating");
  const std::uint32_t last = static_cast<std::uint32_t>(Scaled(3000, 30000));
  std::uint32_t acknowledged = 1, tried = 1;
  std::map<std::string, int> failures;
  while (tried < last) {
    const std::uint32_t first = tried + 1;
    const std::string answer = owner.Ask(
        "updates 5 " + std::to_string(first) + " " + std::to_string(std::min(last, first + 99)),
        30000);
    std::istringstream words(answer);
    std::string word, status;
    std::uint32_t done = 0;
    words >> word >> status >> done;
    ASSERT_EQ(word, "updates") << answer << " (the owner's worker ended "
                               << owner.WaitFor(1000).value_or(-1) << ")";
    EXPECT_TRUE(Clear(status)) << answer;
    if (status != "0") ++failures[status];
    if (done >= first) acknowledged = done;
    // A write that failed may still have reached the WAL: it is the next
    // version's, which the next write goes past.
    tried = status == "0" ? done : done + 1;
  }
  colleague.CloseInput();
  EXPECT_EQ(colleague.ReadLine(10000).value_or("").rfind("truncated ", 0), 0u);
  EXPECT_EQ(owner.Ask("close"), "close 0");
  owner.CloseInput();
  EXPECT_EQ(owner.Wait(), 0);
  // Some of her writes went through between the cuts, some met one.
  EXPECT_GT(acknowledged, 1u);
  EXPECT_FALSE(failures.empty());
  const FileReading reading = ReadContents(path_);
  ASSERT_EQ(reading.status, 0);
  EXPECT_EQ(reading.damaged, 0);
  ASSERT_EQ(reading.contents.count(5), 1u);
  EXPECT_GE(reading.contents.at(5), acknowledged);
  EXPECT_LE(reading.contents.at(5), tried);
  std::array<char, 2048> report{};
  EXPECT_EQ(RecmanVerify(path_.c_str(), report.data(), report.size()), 0) << report.data();
}

}  // namespace
}  // namespace reliability
