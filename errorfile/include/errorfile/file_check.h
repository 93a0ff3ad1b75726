// The check of an open error-message file: every record keeps the layout's
// bytes and the record rules, the keys come in order and once each, and the
// storage's own check of its pages, indexes and stored keys finds nothing.
// A record that cannot be read is a finding like any other: the walk steps
// over it and goes on. The reads word their own failures, so nothing is
// reported through the file's handler but a busy file's wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errorfile/error_record.h"

class ErrorFile;

struct CheckFinding {
  // A record's number, "after record N", "the first record", or the path.
  std::string Where;
  // The record the finding is about, when there is one.
  std::optional<std::int16_t> Number;
  std::string What;
};

struct CheckSummary {
  std::size_t Records = 0;
  std::size_t Findings = 0;
};

// Walks file (open, its layout checked) and then its storage, handing each
// finding to found as it comes; found answers false to stop the walk.
CheckSummary CheckErrorFile(ErrorFile& file, const std::function<bool(const CheckFinding&)>& found);

// What in a stored record of length bytes (its first 984 in record) breaks
// the layout or the rules, one line each; empty when nothing does.
std::vector<std::string> StoredRecordProblems(
    std::span<const std::uint8_t, ErrorRecordLength> record, std::uint16_t length);
