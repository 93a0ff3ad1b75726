// RecordStore::CheckIntegrity: SQLite's own check of the storage, then each
// record against the key columns its bytes give.
#include "internal/record_store.h"
#include "internal/schema.h"
#include "internal/sqlite_status.h"
#include "internal/statement_values.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

// Adds the storage check's findings; "ok" alone means none.
std::int16_t CheckStorage(sqlite3* db, std::size_t maxProblems,
                          std::vector<std::string>& problems) {
  Statement check;
  const std::string sql = "PRAGMA integrity_check(" + std::to_string(maxProblems) + ")";
  if (const int rc = Prepare(db, sql, check); rc != SQLITE_OK) return StatusFromSqlite(rc);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    // A NULL text becomes an empty string, which a std::string can't be built from directly; as it
    // isn't "ok", it still counts as a finding.
    const std::string line = text != nullptr ? text : "";
    if (line != "ok") problems.push_back("storage: " + line);
  }
  return rc == SQLITE_DONE ? BTR_SUCCESS : StatusFromSqlite(rc);
}

}  // namespace

// The status tells only whether the check could run: a damaged file still gives BTR_SUCCESS, and
// the caller must look at problems. The cheaper questions about the whole file come first, then
// the walk over the records.
std::int16_t RecordStore::CheckIntegrityNow(std::size_t maxProblems,
                                            std::vector<std::string>& problems) {
  sqlite3* db = connection_.get();
  if (const std::int16_t status = CheckStorage(db, maxProblems, problems); status != BTR_SUCCESS)
    return status;
  bool runOut = false;
  if (const int rc = NumbersRunOut(db, runOut); rc != SQLITE_OK) return StatusFromSqlite(rc);
  if (runOut)
    problems.push_back(
        "records: no record number is left for an insert (the numbering stands at its end, "
        "9223372036854775807, or is damaged)");
  // Besides saving the walk, this makes sure the loop below steps at least once, so that rc holds
  // a step's result when it is judged at the end.
  if (problems.size() >= maxProblems) return BTR_SUCCESS;

  Statement rows;
  if (const int rc = Prepare(db, EveryRecordSql(definition_.keys.size()), rows); rc != SQLITE_OK)
    return StatusFromSqlite(rc);
  int rc = SQLITE_OK;
  while (problems.size() < maxProblems && (rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    const std::int64_t id = sqlite3_column_int64(rows.get(), 0);
    const std::span<const std::uint8_t> record = ColumnSpan(rows.get(), 1);
    const std::string which = "record " + std::to_string(id);
    // With a record length of 80, a fixed-length file accepts 80 bytes alone, a variable-length
    // one 80 or more.
    if (!definition_.VariableLength() ? record.size() != definition_.recordLength
                                      : record.size() < definition_.recordLength) {
      problems.push_back(which + ": " + std::to_string(record.size()) +
                         " bytes, the file's records are " +
                         std::to_string(definition_.recordLength));
      // The keys of a record of the wrong size are not compared, so it gives one finding rather
      // than one more for each key.
      continue;
    }
    EncodeKeys(record);
    for (std::size_t k = 0; k < definition_.keys.size(); ++k) {
      // Columns 0 and 1 are the id and the record, so key 3 is compared with column 5.
      if (!SameColumnValue(rows.get(), 2 + static_cast<int>(k), keyIsNull_[k], keyValues_[k]))
        problems.push_back(which + ": key " + std::to_string(k) + " does not match its bytes");
    }
  }
  // SQLITE_ROW is left in rc when the limit ended the loop before another step; that is a finished
  // check, not an error.
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? BTR_SUCCESS : StatusFromSqlite(rc);
}

}  // namespace recman
