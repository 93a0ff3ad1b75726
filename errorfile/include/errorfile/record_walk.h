// Several error-message files read side by side in number order, one
// number at a time, for comparing and merging them record by record. The
// files are read by key, a record at a time, never held whole in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "errorfile/error_record.h"

class ErrorFile;

// One number's record in each file walked, in the order the files were
// given; none where a file has no record of it.
using RecordsOfNumber = std::span<const std::optional<ErrorRecord>>;

// Visits, in number order, each number that any of files holds, with every
// file's record of it. A null file counts as one without records. Each step
// reads the records after the number last visited by key, so visit may
// write the files at that number (insert, update, delete) without
// disturbing the walk. The caller holds the transaction that makes the
// reads one snapshot (or, for a walk that writes, one write transaction).
// visit answers false to stop. Answers BTR_SUCCESS when every number was
// visited or the visit stopped, else the status of the read that failed,
// reported through that file's handler by then.
std::int16_t WalkByNumber(std::span<ErrorFile* const> files,
                          const std::function<bool(std::int16_t, RecordsOfNumber)>& visit);
