/*
 * Merges two files record by record against a base, into ours or into a separate result.
 * WalkByNumber brings together the records of a number, ChooseMerged picks a side, and Write makes
 * the target match. One transaction on the target covers it all, so a failure rolls back the
 * writes.
 */
#include "errorfile/record_merge.h"

#include <array>

#include "errorfile/error_file.h"
#include "errorfile/record_comparison.h"
#include "errorfile/record_walk.h"

// Base "A", ours "A", theirs "B" gives Theirs. With ours deleted instead, both sides differ from
// the base and from each other: a conflict.
MergeChoice ChooseMerged(const std::optional<ErrorRecord>& base,
                         const std::optional<ErrorRecord>& ours,
                         const std::optional<ErrorRecord>& theirs) {
  if (SameRecord(ours, theirs)) return MergeChoice::Ours;
  if (SameRecord(base, ours)) return MergeChoice::Theirs;
  if (SameRecord(base, theirs)) return MergeChoice::Ours;
  return MergeChoice::Conflict;
}

namespace {

// Makes target's record of number what wanted says, target holding now.
bool Write(ErrorFile& target, std::int16_t number, const std::optional<ErrorRecord>& now,
           const std::optional<ErrorRecord>& wanted) {
  if (SameRecord(now, wanted)) return true;
  // Delete is given no number: it acts on the record just read.
  if (!wanted) return target.Read(number) && target.Delete();
  if (now) return target.Read(number) && target.Update(*wanted);
  return target.Insert(*wanted);
}

std::int16_t Merge(const MergeFiles& files, ErrorFile& target, bool intoOurs,
                   MergeOutcome& outcome) {
  outcome = {};
  static const std::optional<ErrorRecord> none;
  if (!target.BeginTransaction()) return target.Status();
  std::int16_t failed = BTR_SUCCESS;
  const std::array<ErrorFile*, 3> walked = {files.Base, &files.Ours, &files.Theirs};
  std::int16_t status = WalkByNumber(walked, [&](std::int16_t number, RecordsOfNumber records) {
    const std::optional<ErrorRecord>& base = records[0];
    const std::optional<ErrorRecord>& ours = records[1];
    const std::optional<ErrorRecord>& theirs = records[2];
    const MergeChoice choice = ChooseMerged(base, ours, theirs);
    if (choice == MergeChoice::Conflict) outcome.Conflicts.push_back({number, base, ours, theirs});
    if (choice == MergeChoice::Theirs) ++outcome.TakenFromTheirs;
    // On a conflict ours goes into the target, and the caller finds the three sides in Conflicts.
    const std::optional<ErrorRecord>& wanted = choice == MergeChoice::Theirs ? theirs : ours;
    // A separate result is taken to hold nothing at the number, so a wanted record is inserted.
    if (Write(target, number, intoOurs ? ours : none, wanted)) return true;
    // Returning false ends the walk with BTR_SUCCESS, so the write's own status is kept here.
    failed = target.Status();
    return false;
  });
  if (status == BTR_SUCCESS) status = failed;
  if (status != BTR_SUCCESS) {
    target.AbortTransaction();
    return status;
  }
  // A failed end has given the transaction up already.
  return target.EndTransaction() ? BTR_SUCCESS : target.Status();
}

}  // namespace

std::int16_t MergeIntoOurs(const MergeFiles& files, MergeOutcome& outcome) {
  return Merge(files, files.Ours, true, outcome);
}

std::int16_t MergeInto(const MergeFiles& files, ErrorFile& result, MergeOutcome& outcome) {
  return Merge(files, result, false, outcome);
}
