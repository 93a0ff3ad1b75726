// Contention: several worker processes share one file with mixed inserts,
// updates, deletes, scans, counter increments in transactions and exclusive
// opens, retrying every busy answer. The shared counter must equal the
// increments acknowledged, no read may see a torn record, and an exclusive
// open against shared ones (or a shared one against an exclusive holder)
// answers "in use" at once.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_process.h"
#include "tests/support/engine_file.h"
#include "tests/support/temp_dir.h"

namespace reliability {
namespace {

std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const auto eq = word.find('=');
    if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return fields;
}

struct Shape {
  int processes;
  int bounded;
  int full;
};

TEST(ContentionCampaign, NoLostUpdateNoTornReadAndInUseAnswersAtOnce) {
  const Shape shapes[] = {{2, 1000, 10000}, {4, 500, 5000}};
  const std::uint32_t seed = CampaignSeed();
  SCOPED_TRACE("VELLUMCRAFT_SEED=" + std::to_string(seed));
  std::string figures;
  long lostUpdates = 0, torn = 0, unexpected = 0, slowest = 0;
  for (const Shape& shape : shapes) {
    const int operations = Scaled(shape.bounded, shape.full);
    SCOPED_TRACE(std::to_string(shape.processes) + " x " + std::to_string(operations));
    testsupport::TempDir dir;
    const std::string path = dir.File("BTRIEVE.ERR");
    ASSERT_EQ(testsupport::CreateErrorFile(path), BTR_SUCCESS);
    {
      testsupport::EngineFile file;
      ASSERT_EQ(file.Open(path), BTR_SUCCESS);
      ASSERT_EQ(file.InsertRecord(RecordFor(0, 0)), BTR_SUCCESS);  // the counter, at version 0
    }
    std::vector<std::unique_ptr<WorkerProcess>> workers;
    for (int id = 1; id <= shape.processes; ++id) {
      workers.push_back(std::make_unique<WorkerProcess>(
          std::vector<std::string>{"contend", path, std::to_string(id), std::to_string(operations),
                                   std::to_string(seed + static_cast<std::uint32_t>(id))}));
    }
    for (auto& worker : workers)
      ASSERT_EQ(worker->ReadLine(30000).value_or("no answer"), "ready");
    for (auto& worker : workers)
      worker->Send("go");
    long acked = 0, busy = 0, refused = 0, held = 0;
    for (auto& worker : workers) {
      // Generous: a hang shows as no result, not as a slow one.
      const std::string line = worker->ReadLine(FullScale() ? 3600000 : 240000).value_or("");
      ASSERT_EQ(line.rfind("result ", 0), 0u) << "no result: " << line;
      auto fields = Fields(line);
      acked += std::stol(fields["acked"]);
      torn += std::stol(fields["torn"]);
      unexpected += std::stol(fields["unexpected"]);
      busy += std::stol(fields["busy"]);
      refused += std::stol(fields["exclusive-refused"]);
      held += std::stol(fields["exclusive-held"]);
      slowest = std::max(slowest, std::stol(fields["slowest-open-ms"]));
      EXPECT_EQ(fields["unexpected"], "0") << fields["last"];
      EXPECT_EQ(worker->Wait(), 0);
    }
    const FileReading reading = ReadContents(path);
    ASSERT_EQ(reading.status, BTR_SUCCESS);
    EXPECT_EQ(reading.damaged, 0);
    std::array<char, 2048> report{};
    EXPECT_EQ(RecmanVerify(path.c_str(), report.data(), report.size()), BTR_SUCCESS)
        << report.data();
    const long counter =
        reading.contents.count(0) != 0 ? static_cast<long>(reading.contents.at(0)) : -1L;
    EXPECT_EQ(counter, acked) << "the counter must equal the acknowledged increments";
    lostUpdates += std::abs(acked - counter);
    torn += reading.damaged;
    figures += (figures.empty() ? "" : ", ") + std::to_string(shape.processes) + " x " +
               std::to_string(operations) + " (" + std::to_string(acked) + " increments, " +
               std::to_string(busy) + " busy answers retried, exclusive opens " +
               std::to_string(refused) + " in use, " + std::to_string(held) + " got it)";
  }
  // "At once": with busy_timeout 0 an open never waits for another process.
  EXPECT_LT(slowest, 2000);
  ClosingLine("contention: " + figures + "; " + std::to_string(lostUpdates) + " lost updates, " +
              std::to_string(torn) + " torn reads, " + std::to_string(unexpected) +
              " unexpected statuses, slowest open " + std::to_string(slowest) + " ms; seed " +
              std::to_string(seed));
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(unexpected, 0);
}

}  // namespace
}  // namespace reliability
