// Every record of an error-message file, in number order, read in one pass
// through a position block of its own, so that the form's place in the file
// does not move. Every call goes through the record file layer and the
// handler given, like the form's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StatusHandler;

struct ScannedRecord {
  std::int16_t Number = 0;
  std::string Name;    // the file's bytes
  std::string Folded;  // name and text, folded for searching (record_search.h)
};

// True with every record in records; false when a call failed (reported by
// then).
bool ScanRecords(const std::string& path, StatusHandler& handler,
                 std::vector<ScannedRecord>& records);
