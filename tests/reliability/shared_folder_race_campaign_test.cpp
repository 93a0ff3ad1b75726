// The race of two of the owner's processes in a sticky shared folder: one
// makes the last close of her file, which frees the names of its WAL and
// index, while the other opens it to read; a colleague who may only read
// the file watches the folder and moves a WAL he forged with plain SQLite
// from a copy of it (record 5 named "FORGED"), and an index of zeros, in
// the moment either name is freed. No read may show the forgery, nothing
// may hang, and no write the owner was told was done may be lost. Real
// users: the owner's workers run as 65533, the colleague's as nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "tests/reliability/campaign.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/unprivileged.h"
#include "tests/reliability/worker_process.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

constexpr std::int16_t Forged = 5;    // the record the colleague forges
constexpr std::int16_t Written = 30;  // the record the owner writes, on another page

void Spin(std::chrono::microseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
  }
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

TEST(SharedFolderRaceCampaign, NoForgeryThroughTheOwnersLastClose) {
  if (geteuid() != 0) GTEST_SKIP() << "two users besides the tests' own need root";
  const std::uint32_t seed = CampaignSeed();
  SCOPED_TRACE("VELLUMCRAFT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  ReachableDir place;
  const fs::path folder = place.Path() / "shared";
  ASSERT_TRUE(fs::create_directory(folder));
  fs::permissions(folder, fs::perms(01777));
  const std::string path = (folder / "f.err").string();
  ASSERT_EQ(MakeFileOfRecords(path, 30), 0);
  ASSERT_TRUE(GiveToWorker(path, OwnerUser));
  fs::permissions(path, fs::perms(0644));

  WorkerProcess planter({"plant", path, std::to_string(Forged)});
  ASSERT_EQ(planter.ReadLine(30000), "forged");
  ASSERT_EQ(planter.ReadLine(30000), "ready");
  const auto owner = [&] {
    auto worker = std::make_unique<WorkerProcess>(std::vector<std::string>{"session", path},
                                                  WorkerEnvironment(OwnerUser));
    EXPECT_EQ(worker->ReadLine(10000), "user " + std::to_string(OwnerUser));
    return worker;
  };
  std::unique_ptr<WorkerProcess> holder = owner();
  std::unique_ptr<WorkerProcess> shower = owner();

  const int races = Scaled(1000, 10000);
  long forged = 0, hung = 0, lost = 0, readOwn = 0, refused = 0, busy = 0, holderRefused = 0;
  std::uint32_t version = 1;
  std::string wals = "0", indexes = "0";
  const auto reset = [&] {
    const std::vector<std::string> said = Words(planter.Ask("reset"));
    ASSERT_EQ(said.size(), 3u);
    wals = said[1];
    indexes = said[2];
  };
  // The owner's own reading of the file: the forgery never in it, her
  // acknowledged write always.
  const auto judge = [&] {
    const std::string opened = shower->Ask("open -2");
    if (opened != "open 0") return;
    const std::string forgedSeen = shower->Ask("get " + std::to_string(Forged));
    const std::string writtenSeen = shower->Ask("get " + std::to_string(Written));
    EXPECT_EQ(shower->Ask("close"), "close 0");
    if (forgedSeen != "get 0 1") ++forged;
    if (writtenSeen != "get 0 " + std::to_string(version)) ++lost;
    EXPECT_EQ(forgedSeen, "get 0 1");
    EXPECT_EQ(writtenSeen, "get 0 " + std::to_string(version));
  };
  for (int race = 1; race <= races; ++race) {
    reset();
    if (holder->Ask("open 0") != "open 0") {
      ++holderRefused;
      holder->Ask("close");
      continue;
    }
    // A close with nothing to copy into the file frees the names soonest;
    // one race in ten writes first, for the check that nothing is lost.
    if (race % 10 == 0) {
      if (holder->Ask("update " + std::to_string(Written) + " " + std::to_string(version + 1)) ==
          "update 0")
        ++version;
    } else {
      EXPECT_EQ(holder->Ask("get " + std::to_string(Written)), "get 0 " + std::to_string(version));
    }
    // Her last close and her other open, a moment apart either way.
    const bool closeFirst = random() % 2 == 0;
    const auto apart = std::chrono::microseconds(random() % 3000);
    (closeFirst ? holder : shower)->Send(closeFirst ? "close" : "show " + std::to_string(Forged));
    Spin(apart);
    (closeFirst ? shower : holder)->Send(closeFirst ? "show " + std::to_string(Forged) : "close");
    const std::optional<std::string> closed = holder->ReadLine(10000);
    const std::optional<std::string> shown = shower->ReadLine(10000);
    if (!closed || !shown) {
      ++hung;
      ADD_FAILURE() << "race " << race << ": no answer";
      holder = owner();
      shower = owner();
      continue;
    }
    EXPECT_EQ(*closed, "close 0") << "race " << race;
    const std::vector<std::string> show = Words(*shown);
    ASSERT_EQ(show.size(), 4u) << *shown;
    if (show[3] == "forged") {
      ++forged;
      ADD_FAILURE() << "race " << race << ": the forgery was read";
    } else if (show[1] == "0" && show[2] == "0") {
      EXPECT_EQ(show[3], "1") << *shown;
      ++readOwn;
    } else {
      // The open, or the read after it, refused by what lies in the way.
      const std::string& status = show[1] != "0" ? show[1] : show[2];
      if (status == "85") {
        ++busy;
      } else {
        EXPECT_EQ(status, "46") << *shown;
        ++refused;
      }
    }
    if (race % 100 == 0) {
      reset();
      judge();
    }
  }
  reset();
  judge();
  ClosingLine("shared-folder race: " + std::to_string(races) +
              " last closes against an open, as two users (owner " + std::to_string(OwnerUser) +
              ", colleague nobody); the open read the owner's record " + std::to_string(readOwn) +
              " times, was refused " + std::to_string(refused) +
              " (a planted file in the way), busy " + std::to_string(busy) +
              ", the holder's open refused " + std::to_string(holderRefused) + "; " + wals +
              " forged WALs and " + indexes + " indexes moved in; " + std::to_string(forged) +
              " forged, " + std::to_string(hung) + " hung, " + std::to_string(lost) +
              " lost; seed " + std::to_string(seed));
  EXPECT_EQ(forged, 0);
  EXPECT_EQ(hung, 0);
  EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace reliability
