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
// These numbers are handled in the test's own switch and do not reach the engine. They must stay
// clear of the operation codes tried in the table, since what the switch does not know goes to
// file.Get.
constexpr std::uint16_t OtherUpdates = 1002;  // reads the record, then writes name

// Rows fill the fields by position, so a step that gives a name must also give found and
// keyNumber, as in {3, 1, BTR_SUCCESS, std::nullopt, 0, "changed"}.
struct Step {
  std::uint16_t operation;
  std::int16_t number;  // the key given, or the record written
  std::int16_t status;
  // Without a value the returned key is not compared; failing steps leave it out.
  std::optional<std::int16_t> found = std::nullopt;  // the key a read returns
  std::int8_t keyNumber = 0;
  // When null, a write stores an empty name and a read leaves the name unchecked.
  const char* name = nullptr;  // written by 2 and 3, expected from reads
};

struct OperationCase {
  const char* title;
  // Inserted in the order given, each named n and its number, so record 2 starts out as "n2".
  std::vector<std::int16_t> records;
  std::vector<Step> steps;
};

// Codes 5 to 13 read by key: equal, next, previous, greater, greater or equal, less, less or
// equal, first, last. Adding 50 gives the key-only form. The position is a key value and outlives
// its record: with 1, 4, 6 and the reader on 1, another handle inserts 2 and next finds it; 4 is
// deleted, 5 inserted, and next gives 5; 5 is deleted, 3 inserted, and previous gives 3. A read
// that fails moves nothing, so after 20 two misses still leave next at 30.
const OperationCase Cases[] = {
    {"equal finds the record", {1, 2, 3}, {{5, 2, BTR_SUCCESS, 2, 0, "n2"}}},
    {"equal misses with key not found", {1, 3}, {{5, 2, BTR_KEY_NOT_FOUND}}},
    {"key order is signed",
     {5000, -1, 7, 0, -32768, 32767},
     {{12, 0, BTR_SUCCESS, -32768},
      {6, 0, BTR_SUCCESS, -1},
      {6, 0, BTR_SUCCESS, 0},
      {6, 0, BTR_SUCCESS, 7},
      {6, 0, BTR_SUCCESS, 5000},
      {6, 0, BTR_SUCCESS, 32767},
      {6, 0, BTR_END_OF_FILE},
      {7, 0, BTR_SUCCESS, 5000}}},
    {"last and previous",
     {1, 2, 3},
     {{13, 0, BTR_SUCCESS, 3},
      {7, 0, BTR_SUCCESS, 2},
      {7, 0, BTR_SUCCESS, 1},
      {7, 0, BTR_END_OF_FILE}}},
    {"greater and less",
     {10, 20, 30},
     {{8, 20, BTR_SUCCESS, 30},
      {9, 20, BTR_SUCCESS, 20},
      {9, 25, BTR_SUCCESS, 30},
      {10, 20, BTR_SUCCESS, 10},
      {11, 20, BTR_SUCCESS, 20},
      {11, 25, BTR_SUCCESS, 20},
      {8, 30, BTR_END_OF_FILE},
      {10, 10, BTR_END_OF_FILE},
      {6, 0, BTR_SUCCESS, 30}}},
    {"an empty file has no first or last",
     {},
     {{12, 0, BTR_END_OF_FILE}, {13, 0, BTR_END_OF_FILE}, {5, 0, BTR_KEY_NOT_FOUND}}},
    {"next and previous need a position",
     {1},
     {{6, 0, BTR_INVALID_POSITIONING}, {7, 0, BTR_INVALID_POSITIONING}}},
    {"update and delete need a current record",
     {1},
     {{3, 1, BTR_INVALID_POSITIONING}, {4, 0, BTR_INVALID_POSITIONING}}},
    {"a failed read keeps the position",
     {1, 2, 3},
     {{5, 2, BTR_SUCCESS, 2}, {5, 9, BTR_KEY_NOT_FOUND}, {6, 0, BTR_SUCCESS, 3}}},
    {"duplicate insert", {1}, {{2, 1, BTR_DUPLICATE_KEY}, {5, 1, BTR_SUCCESS, 1, 0, "n1"}}},
    {"update keeps the key",
     {1, 2},
     {{5, 1, BTR_SUCCESS, 1},
      {3, 1, BTR_SUCCESS, std::nullopt, 0, "changed"},
      {5, 1, BTR_SUCCESS, 1, 0, "changed"}}},
    {"update may not change the key",
     {1, 2},
     {{5, 1, BTR_SUCCESS, 1},
      {3, 5, BTR_KEY_NOT_MODIFIABLE},
      {5, 1, BTR_SUCCESS, 1, 0, "n1"},
      {5, 5, BTR_KEY_NOT_FOUND}}},
    {"delete, then next and previous go on from the deleted record",
     {1, 2, 3},
     {{5, 2, BTR_SUCCESS, 2},
      {4, 0, BTR_SUCCESS},
      {4, 0, BTR_INVALID_POSITIONING},
      {6, 0, BTR_SUCCESS, 3},
      {7, 0, BTR_SUCCESS, 1},
      {5, 2, BTR_KEY_NOT_FOUND}}},
    {"key-only equal positions without a current record",
     {1, 2, 3},
     {{55, 2, BTR_SUCCESS, 2},
      {3, 2, BTR_INVALID_POSITIONING},
      {4, 0, BTR_INVALID_POSITIONING},
      {56, 0, BTR_SUCCESS, 3},
      {6, 0, BTR_END_OF_FILE},
      {57, 0, BTR_SUCCESS, 2}}},
    {"key-only misses",
     {1},
     {{55, 9, BTR_KEY_NOT_FOUND}, {62, 0, BTR_SUCCESS, 1}, {63, 0, BTR_SUCCESS, 1}}},
    {"insert positions the record",
     {1, 3},
     {{2, 2, BTR_SUCCESS}, {6, 0, BTR_SUCCESS, 3}, {7, 0, BTR_SUCCESS, 2}, {7, 0, BTR_SUCCESS, 1}}},
    {"update after insert",
     {},
     {{2, 4, BTR_SUCCESS},
      {3, 4, BTR_SUCCESS, std::nullopt, 0, "later"},
      {5, 4, BTR_SUCCESS, 4, 0, "later"}}},
    {"key numbers outside the file",
     {1},
     {{5, 1, BTR_INVALID_KEY_NUMBER, std::nullopt, 1},
      {5, 1, BTR_INVALID_KEY_NUMBER, std::nullopt, -1},
      {12, 0, BTR_INVALID_KEY_NUMBER, std::nullopt, 24},
      {2, 2, BTR_INVALID_KEY_NUMBER, std::nullopt, 1}}},
    {"next after a read on another key path is refused by number",
     {1, 2},
     {{5, 1, BTR_SUCCESS, 1}, {6, 0, BTR_INVALID_KEY_NUMBER, std::nullopt, 3}}},
    {"unknown operation codes",
     {1},
     {{16, 0, BTR_INVALID_OPERATION},
      {22, 0, BTR_INVALID_OPERATION},
      {105, 0, BTR_INVALID_OPERATION},
      {54, 0, BTR_INVALID_OPERATION},
      {64, 0, BTR_INVALID_OPERATION}}},
    {"others insert and delete between steps",
     {1, 4, 6},
     {{12, 0, BTR_SUCCESS, 1},
      {OtherInserts, 2, BTR_SUCCESS},
      {6, 0, BTR_SUCCESS, 2},
      {OtherDeletes, 4, BTR_SUCCESS},
      {OtherInserts, 5, BTR_SUCCESS},
      {6, 0, BTR_SUCCESS, 5},
      {OtherDeletes, 5, BTR_SUCCESS},
      {OtherInserts, 3, BTR_SUCCESS},
      {7, 0, BTR_SUCCESS, 3},
      {6, 0, BTR_SUCCESS, 6}}},
    {"update of a record another deleted",
     {1, 2},
     {{5, 1, BTR_SUCCESS, 1},
      {OtherDeletes, 1, BTR_SUCCESS},
      {3, 1, BTR_RECORD_CHANGED},
      {4, 0, BTR_INVALID_POSITIONING},
      {6, 0, BTR_SUCCESS, 2}}},
    // Two editors on one record: the later save must not undo the earlier.
    {"update of a record another changed since the read writes nothing",
     {1, 2},
     {{5, 1, BTR_SUCCESS, 1},
      {OtherUpdates, 1, BTR_SUCCESS, std::nullopt, 0, "theirs"},
      {3, 1, BTR_RECORD_CHANGED, std::nullopt, 0, "mine"},
      {3, 1, BTR_INVALID_POSITIONING, std::nullopt, 0, "mine"},
      {6, 0, BTR_SUCCESS, 2},
      {5, 1, BTR_SUCCESS, 1, 0, "theirs"},
      {3, 1, BTR_SUCCESS, std::nullopt, 0, "mine"},
      {5, 1, BTR_SUCCESS, 1, 0, "mine"}}},
    {"delete of a record another changed since the read deletes nothing",
     {1, 2},
     {{5, 1, BTR_SUCCESS, 1},
      {OtherUpdates, 1, BTR_SUCCESS, std::nullopt, 0, "theirs"},
      {4, 0, BTR_RECORD_CHANGED},
      {5, 1, BTR_SUCCESS, 1, 0, "theirs"},
      {4, 0, BTR_SUCCESS},
      {5, 1, BTR_KEY_NOT_FOUND}}},
    {"a write of the same bytes by another is no change",
     {1},
     {{5, 1, BTR_SUCCESS, 1},
      {OtherUpdates, 1, BTR_SUCCESS, std::nullopt, 0, "n1"},
      {3, 1, BTR_SUCCESS, std::nullopt, 0, "x"}}},
    {"own writes keep the record current",
     {1},
     {{5, 1, BTR_SUCCESS, 1},
      {3, 1, BTR_SUCCESS, std::nullopt, 0, "a"},
      {3, 1, BTR_SUCCESS, std::nullopt, 0, "b"},
      {2, 7, BTR_SUCCESS},
      {3, 7, BTR_SUCCESS, std::nullopt, 0, "c"},
      {4, 0, BTR_SUCCESS}}},
};

void PrintTo(const OperationCase& testCase, std::ostream* out) {
  *out << testCase.title;
}

class OperationsTest : public testing::TestWithParam<OperationCase> {};

// Plays the steps of one case in order on a fresh file. The steps depend on each other through the
// position that file holds, so a wrong result early on can make later ones fail too.
TEST_P(OperationsTest, Steps) {
  const OperationCase& testCase = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  // Opened first and used for the setup as well as for the steps of the other user.
  EngineFile other;
  ASSERT_EQ(other.Open(path), BTR_SUCCESS);
  for (std::int16_t number : testCase.records)
    ASSERT_EQ(other.Insert(number, "n" + std::to_string(number)), BTR_SUCCESS);
  // Inserting sets a position, so the records come from the other handle. This one starts without
  // any, which the cases about missing positions rely on.
  EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS);

  int index = 0;
  for (const Step& step : testCase.steps) {
    // Steps are counted from 0 in failure messages, in the order of the table.
    SCOPED_TRACE("step " + std::to_string(index++) + ", operation " +
                 std::to_string(step.operation));
    // Building a std::string from a null pointer is undefined, so a step without a name becomes an
    // empty text here.
    const std::string written = step.name != nullptr ? step.name : "";
    switch (step.operation) {
      case OtherInserts:
        EXPECT_EQ(other.Insert(step.number), step.status);
        break;
      case OtherDeletes: {
        // Get writes the key it found back into its argument, and step is const, so each read
        // works on a copy.
        std::int16_t number = step.number;
        // Delete acts on the current record, so the other handle reads it first. The fresh read
        // also keeps this handle's own write from being refused as BTR_RECORD_CHANGED. If the read
        // fails, the rest of the case is dropped, as its steps would mean nothing.
        ASSERT_EQ(other.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
        EXPECT_EQ(other.Delete(), step.status);
        break;
      }
      case OtherUpdates: {
        std::int16_t number = step.number;
        ASSERT_EQ(other.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
        // The write changes what is stored while file still holds what it read earlier. Its next
        // update or delete then gives BTR_RECORD_CHANGED, and a second try gives
        // BTR_INVALID_POSITIONING. Writing "n1" over "n1" counts as no change, so what matters is
        // the contents, not that a write took place.
        EXPECT_EQ(other.Update(step.number, written), step.status);
        break;
      }
      case 2:
        EXPECT_EQ(file.Insert(step.number, written, step.keyNumber), step.status);
        break;
      case 3:
        // The number goes into the new record and does not choose which one to change: that is the
        // current record. With 1 current, writing 5 gives BTR_KEY_NOT_MODIFIABLE.
        EXPECT_EQ(file.Update(step.number, written, step.keyNumber), step.status);
        break;
      case 4:
        // Takes no key; the number in these steps is a filler.
        EXPECT_EQ(file.Delete(), step.status);
        break;
      // All other codes land here, unknown ones such as 16 or 105 included, so that the engine
      // itself has to reject them.
      default: {
        std::int16_t number = step.number;
        std::string name;
        EXPECT_EQ(file.Get(step.operation, number, &name, step.keyNumber), step.status);
        // Compared apart from the status, so that a read which succeeds on the wrong record is
        // caught too.
        if (step.found) {
          EXPECT_EQ(number, *step.found);
        }
        if (step.name != nullptr) {
          EXPECT_EQ(name, step.name);
        }
      }
    }
  }
  EXPECT_EQ(file.Close(), BTR_SUCCESS);
  EXPECT_EQ(other.Close(), BTR_SUCCESS);
  // Checked once both handles are closed, so a case whose steps all returned the expected status
  // still fails if they damaged the file.
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(ErrorFile, OperationsTest, testing::ValuesIn(Cases),
                         testsupport::ByTitle());

}  // namespace
}  // namespace recmantest
