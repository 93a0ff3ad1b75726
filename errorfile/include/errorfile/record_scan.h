// Every record of an error-message file in one pass, through a position
// block of its own, so that the place another reader holds in the file does
// not move.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "errorfile/error_record.h"

class StatusHandler;

// Opens the file at path read-only, visits every record in number order
// inside one read snapshot (visit answers false to stop), and closes it;
// every call goes through handler. False when a call failed (reported by
// then) or the file no longer has the error-message layout. Each record is
// seen where it stands in the buffer (ErrorFile::ForEachView).
bool ScanErrorFile(const std::string& path, StatusHandler& handler,
                   const std::function<bool(const ErrorRecordView&)>& visit);
