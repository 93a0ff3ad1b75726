// The three-way merge of error-message files keyed by number, as a version
// control system asks of a merge driver: the common ancestor (base), our
// side and their side. For each number:
//
//   ours and theirs alike (the same change on both, or none)  ours
//   changed, added or deleted on their side only               theirs
//   changed, added or deleted on our side only                 ours
//   changed differently on both sides, or changed on one       a conflict:
//   side and deleted on the other                              ours is kept
//
// Records compare as SameRecord does (record_comparison.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "errorfile/error_record.h"

class ErrorFile;

enum class MergeChoice { Ours, Theirs, Conflict };

MergeChoice ChooseMerged(const std::optional<ErrorRecord>& base,
                         const std::optional<ErrorRecord>& ours,
                         const std::optional<ErrorRecord>& theirs);

// A number both sides changed: the three versions, none where a side has
// no record of it.
struct MergeConflict {
  std::int16_t Number = 0;
  std::optional<ErrorRecord> Base;
  std::optional<ErrorRecord> Ours;
  std::optional<ErrorRecord> Theirs;
};

struct MergeOutcome {
  std::size_t TakenFromTheirs = 0;
  std::vector<MergeConflict> Conflicts;  // in number order
};

// The files of a merge, open; none is owned. Base may be null: the sides
// have no common ancestor (each added the file), as if it held no record.
struct MergeFiles {
  ErrorFile* Base;
  ErrorFile& Ours;
  ErrorFile& Theirs;
};

// Writes the merge into ours, opened for writing, in one write transaction:
// all of it or, on a failure or a kill, none. The transaction is the
// process's, so base and theirs are read inside it too, their write locks
// held until it ends where this user may write them. Outcome says what
// was taken and where the conflicts are. Answers BTR_SUCCESS, or the status
// of the call that failed (reported through its file's handler), and then
// nothing was written.
std::int16_t MergeIntoOurs(const MergeFiles& files, MergeOutcome& outcome);

// The same, written into result, an open file with no records, instead of
// into ours, which is only read.
std::int16_t MergeInto(const MergeFiles& files, ErrorFile& result, MergeOutcome& outcome);
