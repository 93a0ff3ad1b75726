#include "errorfile/record_walk.h"

#include <limits>
#include <vector>

#include "errorfile/error_file.h"

namespace {

// The first record of one file at or after a number.
class Cursor {
 public:
  explicit Cursor(ErrorFile* file) : file_(file) {}

  // False on a failed read. Past the last record, or in no file, the
  // cursor holds none.
  bool SeekFrom(std::int32_t number) {
    record_.reset();
    if (file_ == nullptr || number > std::numeric_limits<std::int16_t>::max()) return true;
    if (!file_->KeyAtOrAfter(static_cast<std::int16_t>(number))) return file_->AtEnd();
    if (!file_->Read(file_->KeyNumber())) return false;
    record_ = file_->Current();
    return true;
  }

  std::optional<ErrorRecord>& Record() { return record_; }
  std::int16_t Status() const { return file_->Status(); }

 private:
  ErrorFile* file_;
  std::optional<ErrorRecord> record_;
};

}  // namespace

std::int16_t WalkByNumber(std::span<ErrorFile* const> files,
                          const std::function<bool(std::int16_t, RecordsOfNumber)>& visit) {
  std::vector<Cursor> cursors(files.begin(), files.end());
  for (Cursor& cursor : cursors) {
    if (!cursor.SeekFrom(std::numeric_limits<std::int16_t>::min())) return cursor.Status();
  }
  std::vector<std::optional<ErrorRecord>> records(files.size());
  for (;;) {
    std::optional<std::int16_t> number;
    for (Cursor& cursor : cursors) {
      if (cursor.Record() && (!number || cursor.Record()->Number < *number))
        number = cursor.Record()->Number;
    }
    if (!number) return BTR_SUCCESS;
    for (std::size_t i = 0; i < cursors.size(); ++i) {
      std::optional<ErrorRecord>& at = cursors[i].Record();
      records[i].reset();
      if (at && at->Number == *number) {
        records[i] = std::move(at);
        at.reset();
      }
    }
    if (!visit(*number, records)) return BTR_SUCCESS;
    // Only the files that held the number move on: a record written at it
    // meanwhile lies behind every cursor.
    for (std::size_t i = 0; i < cursors.size(); ++i) {
      if (records[i] && !cursors[i].SeekFrom(std::int32_t{*number} + 1)) return cursors[i].Status();
    }
  }
}
