/*
 * Runs the record manager's storage check on a path and splits its text report into one string per
 * problem, beside the status.
 */
#include "recfile/storage_check.h"

#include <cstring>

#include "recman/btrcall.h"

StorageCheck CheckStorage(const std::string& path) {
  // Twenty problems of a line each fit with room to spare.
  std::string report(4096, '\0');
  StorageCheck result;
  result.Status =
      RecmanVerify(path.c_str(), report.data(), static_cast<std::uint32_t>(report.size()));
  report.resize(std::strlen(report.c_str()));
  for (std::size_t start = 0; start < report.size();) {
    const std::size_t end = report.find('\n', start);
    // Without a final newline, end is npos and substr stops at the report's end.
    result.Problems.push_back(report.substr(start, end - start));
    start = end == std::string::npos ? report.size() : end + 1;
  }
  return result;
}
