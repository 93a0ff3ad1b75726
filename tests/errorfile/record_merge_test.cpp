// The three-way merge by number, on the real engine.
#include "errorfile/record_merge.h"

#include <gtest/gtest.h>

#include <string>

#include "recfile/record_manager.h"
#include "recman/btrcall.h"
#include "tests/errorfile/record_files.h"

namespace {

using errorfiletest::RecordFiles;

using Merge = RecordFiles;

// Gives a failed expectation a readable word instead of an enumerator's number; a value outside
// the three falls through to "?".
const char* NameOf(MergeChoice choice) {
  switch (choice) {
    case MergeChoice::Ours:
      return "ours";
    case MergeChoice::Theirs:
      return "theirs";
    case MergeChoice::Conflict:
      return "conflict";
  }
  return "?";
}

// Each row is one number seen from three sides, where none means that the side has no such record.
// Ours is also the expected answer when both sides made the same change, since our file then holds
// the result already and needs no write.
TEST(MergeRule, TakesOneSidedChangesOnceAndNamesTheRestConflicts) {
  const std::optional<ErrorRecord> none;
  // All three share number 1: b differs from a in the name alone and c in the text alone. The rows
  // therefore show that a change of either field counts, and that b against c is a conflict
  // although they touch different fields.
  const ErrorRecord a{1, "A", "a"}, b{1, "B", "a"}, c{1, "A", "c"};
  const struct {
    const char* what;
    std::optional<ErrorRecord> base, ours, theirs;
    MergeChoice expected;
  } rows[] = {
      {"unchanged", a, a, a, MergeChoice::Ours},
      {"changed by theirs", a, a, b, MergeChoice::Theirs},
      {"changed by ours", a, b, a, MergeChoice::Ours},
      {"changed alike", a, b, b, MergeChoice::Ours},
      {"changed differently", a, b, c, MergeChoice::Conflict},
      {"deleted by theirs", a, a, none, MergeChoice::Theirs},
      {"deleted by ours", a, none, a, MergeChoice::Ours},
      {"deleted by both", a, none, none, MergeChoice::Ours},
      {"changed by ours, deleted by theirs", a, b, none, MergeChoice::Conflict},
      {"deleted by ours, changed by theirs", a, none, b, MergeChoice::Conflict},
      {"added by theirs", none, none, a, MergeChoice::Theirs},
      {"added by ours", none, a, none, MergeChoice::Ours},
      {"added alike", none, a, a, MergeChoice::Ours},
      {"added differently", none, a, b, MergeChoice::Conflict},
  };
  for (const auto& row : rows) {
    // Compares the words by content; what is appended names the failing row, and the loop goes on
    // to the remaining ones.
    EXPECT_STREQ(NameOf(ChooseMerged(row.base, row.ours, row.theirs)), NameOf(row.expected))
        << row.what;
  }
}

// Their side adds numbers before each of ours, so every write moves our
// file's position away from where the walk reads next.
class ThreeSides : public Merge {
 protected:
  // Runs before each test, so a merge that writes into ours_ starts from fresh records every time.
  // Between them the files hold one-sided changes, additions and deletions on both sides, and two
  // conflicts.
  void SetUp() override {
    base_ = Make("base.err", {{-32768, "LOWEST", "low"},
                              {10, "TEN", "ten"},
                              {20, "TWENTY", "twenty"},
                              {30, "THIRTY", "thirty"},
                              {40, "FORTY", "forty"},
                              {50, "FIFTY", "fifty"},
                              {32767, "TOP", "top"}});
    ours_ = Make("ours.err", {{-32768, "LOWEST", "low"},
                              {10, "TEN", "ours changed ten"},
                              {20, "TWENTY", "twenty"},
                              {30, "THIRTY", "thirty"},
                              {40, "FORTY", "ours forty"},
                              {45, "OURS_NEW", "added by us"},
                              {32767, "TOP", "top"}});
    theirs_ = Make("theirs.err", {{-32768, "LOWEST", "low"},
                                  {5, "FIVE", "added by them"},
                                  {10, "TEN", "theirs changed ten"},
                                  {15, "FIFTEEN", "added by them"},
                                  {30, "THIRTY", "theirs thirty"},
                                  {35, "THIRTY_FIVE", "added by them"},
                                  {50, "FIFTY", "fifty"},
                                  {32767, "TOP_RENAMED", "top"}});
  }

  // Ours changed 10 and 40 and added 45, and deleted 50; theirs changed 10
  // too, deleted 20 and 40, changed 30 and 32767, added 5, 15 and 35.
  static constexpr const char* Merged =
      "-32768 LOWEST: low\n"
      "5 FIVE: added by them\n"
      "10 TEN: ours changed ten\n"
      "15 FIFTEEN: added by them\n"
      "30 THIRTY: theirs thirty\n"
      "35 THIRTY_FIVE: added by them\n"
      "40 FORTY: ours forty\n"
      "45 OURS_NEW: added by us\n"
      "32767 TOP_RENAMED: top\n";

  // An ASSERT returns from this helper alone, so the calling test runs on after a fatal failure
  // here; the callers make this their last step for that reason to do no harm.
  static void ExpectConflictsAt10And40(const MergeOutcome& outcome) {
    // Has to come first, because the two elements are indexed below without a further check.
    ASSERT_EQ(outcome.Conflicts.size(), 2u);
    const MergeConflict& ten = outcome.Conflicts[0];
    EXPECT_EQ(ten.Number, 10);
    // All three sides must be present before the texts are reached through them.
    ASSERT_TRUE(ten.Base && ten.Ours && ten.Theirs);
    EXPECT_EQ(ten.Ours->Text, "ours changed ten");
    EXPECT_EQ(ten.Theirs->Text, "theirs changed ten");
    const MergeConflict& forty = outcome.Conflicts[1];
    EXPECT_EQ(forty.Number, 40);
    // Ours changed 40 while theirs deleted it, so the conflict carries our record and an empty one
    // for theirs.
    EXPECT_TRUE(forty.Ours && !forty.Theirs);
    // 5, 15, 20 (deleted), 30, 35, 32767.
    EXPECT_EQ(outcome.TakenFromTheirs, 6u);
  }

  std::string base_, ours_, theirs_;
};

TEST_F(ThreeSides, IntoOursTakesEveryOneSidedChangeAndKeepsOursAtConflicts) {
  MergeOutcome outcome;
  {
    // The three objects live in this block alone, so our file is no longer held open when Lines
    // reads it back below.
    ErrorFile base(base_, handler_), ours(ours_, handler_), theirs(theirs_, handler_);
    ASSERT_TRUE(base.Open(true) && ours.Open(false) && theirs.Open(true));
    ASSERT_EQ(MergeIntoOurs({&base, ours, theirs}, outcome), BTR_SUCCESS);
  }
  EXPECT_EQ(Lines(ours_), Merged);
  ExpectConflictsAt10And40(outcome);
}

TEST_F(ThreeSides, IntoAnotherFileGivesTheSameAndLeavesOursAlone) {
  // Taken before the merge, as the later comparison needs the contents from before any write.
  const std::string before = Lines(ours_);
  // The result starts empty, so records that no side changed, such as -32768, must be written to
  // it as well; merging into ours leaves those where they are.
  const std::string result = Make("result.err", {});
  MergeOutcome outcome;
  {
    ErrorFile base(base_, handler_), ours(ours_, handler_), theirs(theirs_, handler_),
        merged(result, handler_);
    ASSERT_TRUE(base.Open(true) && ours.Open(true) && theirs.Open(true) && merged.Open(false));
    ASSERT_EQ(MergeInto({&base, ours, theirs}, merged, outcome), BTR_SUCCESS);
  }
  EXPECT_EQ(Lines(result), Merged);
  EXPECT_EQ(Lines(ours_), before);
  ExpectConflictsAt10And40(outcome);
}

// The third write of the merge fails as a full disk would.
int writes = 0;
// Has the parameters of BTRCALL and passes them on untouched, so the merge runs on the real engine
// except for the one refused write.
std::int16_t FailTheThirdWrite(std::uint16_t operation, void* block, void* data,
                               std::uint16_t* dataLength, void* key, std::uint8_t keyLength,
                               std::int8_t keyNumber) {
  // Reads and transaction calls are not counted, so the failure falls on the third record change
  // however many reads lie between.
  const bool write =
      operation == BTR_OP_INSERT || operation == BTR_OP_UPDATE || operation == BTR_OP_DELETE;
  // The counter moves for writes alone, as && skips the increment otherwise. Two writes reach the
  // engine before the refusal, which gives the merge something to undo; a fourth would go through
  // again.
  if (write && ++writes == 3) return BTR_DISK_FULL;
  return BTRCALL(operation, block, data, dataLength, key, keyLength, keyNumber);
}

TEST_F(ThreeSides, AWriteThatFailsHalfWayLeavesOursAsItWas) {
  const std::string before = Lines(ours_);
  ErrorFile base(base_, handler_), ours(ours_, handler_), theirs(theirs_, handler_);
  ASSERT_TRUE(base.Open(true) && ours.Open(false) && theirs.Open(true));
  MergeOutcome outcome;
  // The counter is a global, so it is set back before the failing merge starts.
  writes = 0;
  {
    // Limited to this block, so the reads and the second merge below are made outside it.
    const ScopedRecordManager failing(&FailTheThirdWrite);
    EXPECT_EQ(MergeIntoOurs({&base, ours, theirs}, outcome), BTR_DISK_FULL);
  }
  // Exactly three: the failure was reached, and no further write was tried after it.
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(Lines(ours_), before);
  // The transaction was given up whole: the next merge starts afresh.
  EXPECT_EQ(MergeIntoOurs({&base, ours, theirs}, outcome), BTR_SUCCESS);
  // The second merge uses the same open files as the failed one, so reaching the full result shows
  // that nothing left over from the first attempt gets in its way.
  EXPECT_EQ(Lines(ours_), Merged);
}

// Without a base, a number on both sides counts as added twice: 1 is alike and stays, 2 differs
// and is a conflict that keeps ours. Numbers 3 and 4 stand on one side each, and both end up in
// the result.
TEST_F(Merge, WithoutAnAncestorOnlyDifferentAddsConflict) {
  const std::string ours = Make("ours.err", {{1, "SAME", "s"}, {2, "OURS", "o"}, {3, "MINE", ""}});
  const std::string theirs =
      Make("theirs.err", {{1, "SAME", "s"}, {2, "THEIRS", "t"}, {4, "YOURS", ""}});
  MergeOutcome outcome;
  {
    ErrorFile o(ours, handler_), t(theirs, handler_);
    ASSERT_TRUE(o.Open(false) && t.Open(true));
    // The base is passed as a pointer, unlike the other two, so that null can say there is no
    // ancestor.
    ASSERT_EQ(MergeIntoOurs({nullptr, o, t}, outcome), BTR_SUCCESS);
  }
  // An empty text still leaves the blank after the colon, as in "3 MINE: ".
  EXPECT_EQ(Lines(ours), "1 SAME: s\n2 OURS: o\n3 MINE: \n4 YOURS: \n");
  ASSERT_EQ(outcome.Conflicts.size(), 1u);
  EXPECT_EQ(outcome.Conflicts[0].Number, 2);
  EXPECT_FALSE(outcome.Conflicts[0].Base);
}

}  // namespace
