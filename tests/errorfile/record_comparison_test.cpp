// Two files compared record by record on the real engine.
#include "errorfile/record_comparison.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/errorfile/record_files.h"

namespace {

using errorfiletest::RecordFiles;

using Comparison = RecordFiles;

// Each difference as a line: +N, -N or ~N, then which fields changed.
std::string Compared(ErrorFile& before, ErrorFile& after) {
  std::string lines;
  // The expectation sits inside the helper, so a comparison that stops with an error status fails
  // the calling test even when the lines gathered so far look right.
  EXPECT_EQ(CompareErrorFiles(before, after,
                              [&](const RecordDifference& d) {
                                // A missing Before means the record was added and a missing After
                                // that it was deleted; with both present the sign is ~. The fields
                                // are tested separately below, so a record that changed in both
                                // reads "~8 name text".
                                lines += !d.Before ? '+' : !d.After ? '-' : '~';
                                lines += std::to_string(d.Number);
                                if (d.NameChanged()) lines += " name";
                                if (d.TextChanged()) lines += " text";
                                lines += '\n';
                                return true;
                              }),
            BTR_SUCCESS);
  return lines;
}

// The records reach both ends of the signed 16-bit range, so a walk that starts above -32768 or
// stops short of 32767 loses an expected line. Number -1 is the same on both sides and must give
// no line.
TEST_F(Comparison, NamesEveryDifferenceInNumberOrderToTheLastNumber) {
  const std::string a = Make("a.err", {{-32768, "LOWEST", "first"},
                                       {-1, "MINUS", "same"},
                                       {4, "KEY", "old text"},
                                       {5, "GONE", "deleted"},
                                       {7, "OLD_NAME", "kept"},
                                       {8, "BOTH", "old"},
                                       {32767, "HIGHEST", "last"}});
  const std::string b = Make("b.err", {{-1, "MINUS", "same"},
                                       {3, "NEW", "added"},
                                       {4, "KEY", "new text"},
                                       {7, "NEW_NAME", "kept"},
                                       {8, "BOTH2", "new"},
                                       {32767, "HIGHEST", "changed last"}});
  ErrorFile before(a, handler_);
  ErrorFile after(b, handler_);
  ASSERT_TRUE(before.Open(true));
  ASSERT_TRUE(after.Open(true));
  EXPECT_EQ(Compared(before, after),
            "--32768\n+3\n~4 text\n-5\n~7 name\n~8 name text\n~32767 text\n");
  // Swapping the files swaps + and - and leaves the ~ lines alone. The first line is a plus sign
  // followed by the number -32768.
  EXPECT_EQ(Compared(after, before),
            "+-32768\n-3\n~4 text\n+5\n~7 name\n~8 name text\n~32767 text\n");
  // One object stands on both sides here, so the comparison has to cope with two walks that share
  // a single file position.
  EXPECT_EQ(Compared(before, before), "");
}

// Bytes after the text's end are no field: the record is what it shows.
TEST_F(Comparison, BytesPastTheFieldsAreNoDifference) {
  const std::string a = Make("a.err", {{1, "ONE", "text"}});
  const std::string b = Make("b.err", {{1, "ONE", "text"}});
  {
    // The block ends this object's life before the same path is opened again for the comparison.
    ErrorFile file(b, handler_);
    ASSERT_TRUE(file.Open(false));
    // The read fills the buffer with the stored record and sets the position that the update
    // writes back to, so the one byte changed next is the sole difference.
    ASSERT_TRUE(file.Read(1));
    file.Records().DataBuffer()[ErrorRecordLength - 2] = 'x';
    // The status is asserted because a failed update would leave the two files identical, and the
    // test would then pass without proving anything.
    file.Records().Update();
    ASSERT_EQ(file.Status(), BTR_SUCCESS);
  }
  ErrorFile before(a, handler_);
  ErrorFile after(b, handler_);
  ASSERT_TRUE(before.Open(true));
  ASSERT_TRUE(after.Open(true));
  EXPECT_EQ(Compared(before, after), "");
}

}  // namespace
