/*
 * Splits the report of VerifyStorage into one Problems entry per line; a last line without a
 * newline counts too.
 */
#include "recfile/storage_check.h"

#include "recfile/record_manager.h"

StorageCheck CheckStorage(const std::string& path) {
  std::string report;
  StorageCheck result;
  result.Status = VerifyStorage(path, report);
  for (std::size_t start = 0; start < report.size();) {
    const std::size_t end = report.find('\n', start);
    result.Problems.push_back(report.substr(start, end - start));
    start = end == std::string::npos ? report.size() : end + 1;
  }
  return result;
}
