/*
 * Opens one file and feeds its records to visit; false if either step fails.
 */
#include "errorfile/record_scan.h"

#include "errorfile/error_file.h"

bool ScanErrorFile(const std::string& path, StatusHandler& handler,
                   const std::function<bool(const ErrorRecordView&)>& visit) {
  ErrorFile file(path, handler);
  return file.Open(true) && file.ForEachView(visit) == BTR_SUCCESS;
}
