// Records as an export reads them from a file, made of fuzzer input: in key
// order, each number once, names and texts of any bytes a record may hold,
// those of foreign records included.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "errorfile/error_record.h"

namespace fuzzsupport {

std::vector<ErrorRecord> FuzzedRecords(FuzzedDataProvider& data);

}  // namespace fuzzsupport
