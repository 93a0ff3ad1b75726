// Record operations on a real error-message file, case by case.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_file.h"
#include "tests/support/storage_check.h"
#include "tests/support/temp_dir.h"

namespace recmantest {
namespace {

using testsupport::CreateErrorFile;
using testsupport::EngineFile;
using testsupport::IntegrityCheck;

// Steps taken through a second position block, as another user would.
constexpr std::uint16_t OtherInserts = 1000;
constexpr std::uint16_t OtherDeletes = 1001;
constexpr std::uint16_t OtherUpdates = 1002;  // reads the record, then writes name

struct Step {
  std::uint16_t operation;
  std::int16_t number;  // the key given, or the record written
  std::int16_t status;
  std::optional<std::int16_t> found = std::nullopt;  // the key a read returns
  std::int8_t keyNumber = 0;
  const char* name = nullptr;  // written by 2 and 3, expected from reads
};

struct OperationCase {
  const char* title;
  std::vector<std::int16_t> records;
  std::vector<Step> steps;
};

const OperationCase Cases[] = {
    {"equal finds the record", {1, 2, 3}, {{5, 2, 0, 2, 0, "n2"}}},
    {"equal misses with key not found", {1, 3}, {{5, 2, 4}}},
    {"key order is signed",
     {5000, -1, 7, 0, -32768, 32767},
     {{12, 0, 0, -32768},
      {6, 0, 0, -1},
      {6, 0, 0, 0},
      {6, 0, 0, 7},
      {6, 0, 0, 5000},
      {6, 0, 0, 32767},
      {6, 0, 9},
      {7, 0, 0, 5000}}},
    {"last and previous", {1, 2, 3}, {{13, 0, 0, 3}, {7, 0, 0, 2}, {7, 0, 0, 1}, {7, 0, 9}}},
    {"greater and less",
     {10, 20, 30},
     {{8, 20, 0, 30},
      {9, 20, 0, 20},
      {9, 25, 0, 30},
      {10, 20, 0, 10},
      {11, 20, 0, 20},
      {11, 25, 0, 20},
      {8, 30, 9},
      {10, 10, 9},
      {6, 0, 0, 30}}},
    {"an empty file has no first or last", {}, {{12, 0, 9}, {13, 0, 9}, {5, 0, 4}}},
    {"next and previous need a position", {1}, {{6, 0, 8}, {7, 0, 8}}},
    {"update and delete need a current record", {1}, {{3, 1, 8}, {4, 0, 8}}},
    {"a failed read keeps the position", {1, 2, 3}, {{5, 2, 0, 2}, {5, 9, 4}, {6, 0, 0, 3}}},
    {"duplicate insert", {1}, {{2, 1, 5}, {5, 1, 0, 1, 0, "n1"}}},
    {"update keeps the key",
     {1, 2},
     {{5, 1, 0, 1}, {3, 1, 0, std::nullopt, 0, "changed"}, {5, 1, 0, 1, 0, "changed"}}},
    {"update may not change the key",
     {1, 2},
     {{5, 1, 0, 1}, {3, 5, 10}, {5, 1, 0, 1, 0, "n1"}, {5, 5, 4}}},
    {"delete, then next and previous go on from the deleted record",
     {1, 2, 3},
     {{5, 2, 0, 2}, {4, 0, 0}, {4, 0, 8}, {6, 0, 0, 3}, {7, 0, 0, 1}, {5, 2, 4}}},
    {"key-only equal positions without a current record",
     {1, 2, 3},
     {{55, 2, 0, 2}, {3, 2, 8}, {4, 0, 8}, {56, 0, 0, 3}, {6, 0, 9}, {57, 0, 0, 2}}},
    {"key-only misses", {1}, {{55, 9, 4}, {62, 0, 0, 1}, {63, 0, 0, 1}}},
    {"insert positions the record", {1, 3}, {{2, 2, 0}, {6, 0, 0, 3}, {7, 0, 0, 2}, {7, 0, 0, 1}}},
    {"update after insert",
     {},
     {{2, 4, 0}, {3, 4, 0, std::nullopt, 0, "later"}, {5, 4, 0, 4, 0, "later"}}},
    {"key numbers outside the file",
     {1},
     {{5, 1, 6, std::nullopt, 1},
      {5, 1, 6, std::nullopt, -1},
      {12, 0, 6, std::nullopt, 24},
      {2, 2, 6, std::nullopt, 1}}},
    {"next after a read on another key path is refused by number",
     {1, 2},
     {{5, 1, 0, 1}, {6, 0, 6, std::nullopt, 3}}},
    {"unknown operation codes", {1}, {{16, 0, 1}, {22, 0, 1}, {105, 0, 1}, {54, 0, 1}, {64, 0, 1}}},
    {"others insert and delete between steps",
     {1, 4, 6},
     {{12, 0, 0, 1},
      {OtherInserts, 2, 0},
      {6, 0, 0, 2},
      {OtherDeletes, 4, 0},
      {OtherInserts, 5, 0},
      {6, 0, 0, 5},
      {OtherDeletes, 5, 0},
      {OtherInserts, 3, 0},
      {7, 0, 0, 3},
      {6, 0, 0, 6}}},
    {"update of a record another deleted",
     {1, 2},
     {{5, 1, 0, 1}, {OtherDeletes, 1, 0}, {3, 1, 80}, {4, 0, 8}, {6, 0, 0, 2}}},
    // Two editors on one record: the later save must not undo the earlier.
    {"update of a record another changed since the read writes nothing",
     {1, 2},
     {{5, 1, 0, 1},
      {OtherUpdates, 1, 0, std::nullopt, 0, "theirs"},
      {3, 1, 80, std::nullopt, 0, "mine"},
      {3, 1, 8, std::nullopt, 0, "mine"},
      {6, 0, 0, 2},
      {5, 1, 0, 1, 0, "theirs"},
      {3, 1, 0, std::nullopt, 0, "mine"},
      {5, 1, 0, 1, 0, "mine"}}},
    {"delete of a record another changed since the read deletes nothing",
     {1, 2},
     {{5, 1, 0, 1},
      {OtherUpdates, 1, 0, std::nullopt, 0, "theirs"},
      {4, 0, 80},
      {5, 1, 0, 1, 0, "theirs"},
      {4, 0, 0},
      {5, 1, 4}}},
    {"a write of the same bytes by another is no change",
     {1},
     {{5, 1, 0, 1}, {OtherUpdates, 1, 0, std::nullopt, 0, "n1"}, {3, 1, 0, std::nullopt, 0, "x"}}},
    {"own writes keep the record current",
     {1},
     {{5, 1, 0, 1},
      {3, 1, 0, std::nullopt, 0, "a"},
      {3, 1, 0, std::nullopt, 0, "b"},
      {2, 7, 0},
      {3, 7, 0, std::nullopt, 0, "c"},
      {4, 0, 0}}},
};

void PrintTo(const OperationCase& testCase, std::ostream* out) {
  *out << testCase.title;
}

class OperationsTest : public testing::TestWithParam<OperationCase> {};

TEST_P(OperationsTest, Steps) {
  const OperationCase& testCase = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), 0);
  EngineFile other;
  ASSERT_EQ(other.Open(path), 0);
  for (std::int16_t number : testCase.records)
    ASSERT_EQ(other.Insert(number, "n" + std::to_string(number)), 0);
  EngineFile file;
  ASSERT_EQ(file.Open(path), 0);

  int index = 0;
  for (const Step& step : testCase.steps) {
    SCOPED_TRACE("step " + std::to_string(index++) + ", operation " +
                 std::to_string(step.operation));
    const std::string written = step.name != nullptr ? step.name : "";
    switch (step.operation) {
      case OtherInserts:
        EXPECT_EQ(other.Insert(step.number), step.status);
        break;
      case OtherDeletes: {
        std::int16_t number = step.number;
        ASSERT_EQ(other.Get(BTR_OP_GET_EQUAL, number), 0);
        EXPECT_EQ(other.Delete(), step.status);
        break;
      }
      case OtherUpdates: {
        std::int16_t number = step.number;
        ASSERT_EQ(other.Get(BTR_OP_GET_EQUAL, number), 0);
        EXPECT_EQ(other.Update(step.number, written), step.status);
        break;
      }
      case 2:
        EXPECT_EQ(file.Insert(step.number, written, step.keyNumber), step.status);
        break;
      case 3:
        EXPECT_EQ(file.Update(step.number, written, step.keyNumber), step.status);
        break;
      case 4:
        EXPECT_EQ(file.Delete(), step.status);
        break;
      default: {
        std::int16_t number = step.number;
        std::string name;
        EXPECT_EQ(file.Get(step.operation, number, &name, step.keyNumber), step.status);
        if (step.found) {
          EXPECT_EQ(number, *step.found);
        }
        if (step.name != nullptr) {
          EXPECT_EQ(name, step.name);
        }
      }
    }
  }
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(other.Close(), 0);
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(ErrorFile, OperationsTest, testing::ValuesIn(Cases),
                         testsupport::ByTitle());

}  // namespace
}  // namespace recmantest
