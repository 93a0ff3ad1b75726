// Two error-message files compared record by record, keyed by number: what
// errfile diff prints, and what a view of the changes in the editor would
// show. Records compare by the name and text ErrorRecord reads from them,
// so a record of another length, or with bytes after its fields, is the
// record its fields show.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "errorfile/error_record.h"

class ErrorFile;

// Whether both are absent, or both hold the same name and text.
bool SameRecord(const std::optional<ErrorRecord>& a, const std::optional<ErrorRecord>& b);

// One number whose record differs between two files.
struct RecordDifference {
  std::int16_t Number = 0;
  std::optional<ErrorRecord> Before;  // the first file's; none: only in the second
  std::optional<ErrorRecord> After;   // the second file's; none: only in the first

  bool NameChanged() const { return Before && After && Before->Name != After->Name; }
  bool TextChanged() const { return Before && After && Before->Text != After->Text; }
};

// Visits every number whose record differs between before and after, in
// number order, inside one read snapshot of each file that writers do not
// wait for; visit answers false to stop. REQUIRES: both files open. Answers
// BTR_SUCCESS when every difference was visited or the visit stopped, else
// the status of the call that failed (reported through its file's handler
// by then).
std::int16_t CompareErrorFiles(ErrorFile& before, ErrorFile& after,
                               const std::function<bool(const RecordDifference&)>& visit);
