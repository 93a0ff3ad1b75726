// The soak's judgement of a file against what its writers did: a table of
// histories of one record and what each must call the record found.
#include <gtest/gtest.h>

#include "tests/reliability/soak_ledger.h"

namespace reliability {
namespace {

// One write to the record. Steps whose spans overlap stand for writers at work at the same time.
struct Step {
  int begin, end;     // in moments of the test
  const char* value;  // nullptr: a delete
  bool acknowledged;
};

// A history with the record found afterwards and the counts expected. Only one record is involved,
// so each count is 0 or 1.
struct Case {
  const char* what;
  std::vector<Step> writes;
  const char* found;  // nullptr: absent
  int lost, damaged;
};

TEST(SoakLedger, JudgesWhatEachWriteLeavesPossible) {
  // In "an older write back", b begins at 2 after a ended at 1, so finding a counts as lost. In "a
  // killed write after it", b was not acknowledged but may have landed, so finding it is right.
  const Case cases[] = {
      {"the acknowledged write", {{0, 1, "a", true}}, "a", 0, 0},
      {"an acknowledged write missing", {{0, 1, "a", true}}, nullptr, 1, 0},
      {"an older write back", {{0, 1, "a", true}, {2, 3, "b", true}}, "a", 1, 0},
      {"two at once, either", {{0, 3, "a", true}, {1, 4, "b", true}}, "a", 0, 0},
      {"a killed write after it", {{0, 1, "a", true}, {2, 3, "b", false}}, "b", 0, 0},
      {"a killed write before it", {{0, 1, "b", false}, {2, 3, "a", true}}, "b", 1, 0},
      {"only unacknowledged, absent", {{0, 1, "a", false}}, nullptr, 0, 0},
      {"only unacknowledged, there", {{0, 1, "a", false}}, "a", 0, 0},
      {"bytes no writer wrote", {{0, 1, "a", true}}, "z", 0, 1},
      {"a record nobody wrote", {}, "z", 0, 1},
      {"deleted, absent", {{0, 1, "a", true}, {2, 3, nullptr, true}}, nullptr, 0, 0},
      {"deleted, back", {{0, 1, "a", true}, {2, 3, nullptr, true}}, "a", 1, 0},
      {"written again after the delete", {{0, 1, nullptr, true}, {2, 3, "b", true}}, nullptr, 1, 0},
  };
  // Moments become fixed points on the clock, so the verdicts do not depend on how fast the test
  // runs.
  const auto at = [](int moment) { return SoakClock::time_point(std::chrono::seconds(moment)); };
  for (const Case& test : cases) {
    // A new ledger for each case, since all of them use the same file and number.
    Ledger ledger;
    for (const Step& step : test.writes) {
      std::optional<RecordImage> record;
      // The value becomes the record's name, with an empty text. Without a value the record stays
      // unset, which the ledger takes for a delete.
      if (step.value != nullptr) record = ImageOf(7, step.value, "");
      ledger.Add({"f", 7, record, at(step.begin), at(step.end), step.acknowledged});
    }
    std::map<std::int16_t, RecordImage> found;
    if (test.found != nullptr) found[7] = ImageOf(7, test.found, "");
    const Verdict verdict = ledger.Judge("f", found);
    // The case's description is printed on failure, and the cases after it still run.
    EXPECT_EQ(verdict.lost, test.lost) << test.what;
    EXPECT_EQ(verdict.damaged, test.damaged) << test.what;
  }
}

}  // namespace
}  // namespace reliability
