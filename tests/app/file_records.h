// The records of an error-message file as the record manager holds them,
// read and written on a position block of the test's own, beside whatever
// the window has open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/engine_file.h"

namespace apptest {

using RecordBytes = testsupport::Record;
// The record exactly as the editor writes those values.
using testsupport::RecordOf;

// Every record in key order; a failure fails the test.
std::vector<RecordBytes> ReadRecords(const std::string& path);

// Stores raw bytes as a record, as another program might have.
void InsertRaw(const std::string& path, const RecordBytes& record);

// The status of an exclusive open: BTR_SUCCESS once nobody else has it open.
std::int16_t ExclusiveOpenStatus(const std::string& path);

}  // namespace apptest
