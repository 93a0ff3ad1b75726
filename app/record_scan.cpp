/*
 * Turns each record that ScanErrorFile hands over into its number, its name as stored and one
 * folded string to search.
 */
#include "app/record_scan.h"

#include "errorfile/record_scan.h"
#include "errorfile/search_fold.h"

bool ScanRecords(const std::string& path, StatusHandler& handler,
                 std::vector<ScannedRecord>& records) {
  records.clear();
  return ScanErrorFile(path, handler, [&records](const ErrorRecordView& record) {
    ScannedRecord& scanned = records.emplace_back();
    scanned.Number = record.Number;
    scanned.Folded.reserve(record.Name.size() + 1 + record.Text.size());
    AppendFolded(scanned.Folded, record.Name);
    // The break keeps the name's end from joining the text's start.
    scanned.Folded += '\n';
    AppendFolded(scanned.Folded, record.Text);
    scanned.Name.assign(record.Name);
    return true;
  });
}
