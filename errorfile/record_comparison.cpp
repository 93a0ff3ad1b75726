/*
 * Pairs the records of two error files by number and hands the visitor those that differ, a record
 * on one side only included.
 */
#include "errorfile/record_comparison.h"

#include <array>

#include "errorfile/error_file.h"
#include "errorfile/record_walk.h"

// Number is not compared, as callers pair records that share it; two missing records count as the
// same.
bool SameRecord(const std::optional<ErrorRecord>& a, const std::optional<ErrorRecord>& b) {
  if (!a || !b) return !a && !b;
  return a->Name == b->Name && a->Text == b->Text;
}

std::int16_t CompareErrorFiles(ErrorFile& before, ErrorFile& after,
                               const std::function<bool(const RecordDifference&)>& visit) {
  // The transaction is the process's: it covers both files.
  if (!before.BeginReadTransaction()) return before.Status();
  const std::array<ErrorFile*, 2> files = {&before, &after};
  const std::int16_t status = WalkByNumber(files, [&](std::int16_t number, RecordsOfNumber both) {
    if (SameRecord(both[0], both[1])) return true;
    return visit(RecordDifference{number, both[0], both[1]});
  });
  before.EndTransaction();
  return status;
}
