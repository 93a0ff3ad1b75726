#include "app/record_scan.h"

#include <array>
#include <span>

#include "errorfile/error_record.h"
#include "recfile/record_file.h"
#include "record_search.h"
#include "status/status_handler.h"

std::int16_t ScanRecords(const std::string& path, StatusHandler& handler,
                         std::vector<ScannedRecord>& records) {
  records.clear();
  std::array<std::uint8_t, ErrorRecordLength> buffer{};
  RecordFile file(path, &handler, buffer.data(), ErrorRecordLength);
  file.Open(BTR_MODE_READ_ONLY, "");
  if (file.GetStatus() != BTR_SUCCESS) return file.GetStatus();

  std::int16_t status = BTR_SUCCESS;
  for (std::int16_t operation = BTR_OP_GET_FIRST;; operation = BTR_OP_GET_NEXT) {
    file.GetRecord(operation, 0);
    status = file.GetStatus();
    if (status != BTR_SUCCESS) break;
    const ErrorRecord record = ErrorRecord::Read(buffer);
    records.push_back(
        {record.Number, record.Name, FoldForSearch(record.Name + '\n' + record.Text)});
  }
  file.Close();
  return status == BTR_END_OF_FILE ? BTR_SUCCESS : status;
}
