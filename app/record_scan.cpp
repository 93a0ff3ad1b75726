/*
 * Walks the file from its first record to its end and turns each into a number, a name and folded
 * search text. One status steers the pass: the first value other than success ends the loop and
 * decides the result.
 */
#include "app/record_scan.h"

#include <array>
#include <span>

#include "errorfile/error_record.h"
#include "recfile/record_file.h"
#include "record_search.h"
#include "status/status_handler.h"

std::int16_t ScanRecords(const std::string& path, StatusHandler& handler,
                         std::vector<ScannedRecord>& records) {
  // A failed open therefore leaves the list empty, while a failure midway leaves the records read
  // so far.
  records.clear();
  // Declared before file, which is given its address, so that it outlives it.
  std::array<std::uint8_t, ErrorRecordLength> buffer{};
  RecordFile file(path, &handler, buffer.data(), ErrorRecordLength);
  file.Open(BTR_MODE_READ_ONLY, "");
  if (file.GetStatus() != BTR_SUCCESS) return file.GetStatus();

  // One snapshot for the whole pass, which other programs' writes do not wait for.
  file.BeginReadTransaction();
  std::int16_t status = file.GetStatus();
  // Kept apart because the loop overwrites status, and only a transaction that began may be ended.
  const bool inTransaction = status == BTR_SUCCESS;
  for (std::int16_t operation = BTR_OP_GET_FIRST; status == BTR_SUCCESS;
       operation = BTR_OP_GET_NEXT) {
    file.GetRecord(operation, 0);
    status = file.GetStatus();
    if (status != BTR_SUCCESS) break;
    ErrorRecord record = ErrorRecord::Read(buffer);
    ScannedRecord& scanned = records.emplace_back();
    scanned.Number = record.Number;
    scanned.Folded.reserve(record.Name.size() + 1 + record.Text.size());
    AppendFolded(scanned.Folded, record.Name);
    scanned.Folded += '\n';
    AppendFolded(scanned.Folded, record.Text);
    // Moved last, as the folding above still reads the name.
    scanned.Name = std::move(record.Name);
  }
  if (inTransaction) file.EndTransaction();
  file.Close();
  // Running off the end is the normal finish; an end reported by the first read gives success with
  // no records.
  return status == BTR_END_OF_FILE ? BTR_SUCCESS : status;
}
