#include "record_list_reading.h"

#include "status/status_handler.h"

namespace {

// Enough for the first screens of the window, read in well under a
// millisecond; then parts that keep a turn of the event loop short.
constexpr std::size_t FirstPart = 512;
constexpr std::size_t LaterPart = 4096;
// Another command's transaction is under way: the next part waits for it.
constexpr int WaitForTransaction = 20;

}  // namespace

RecordListReading::RecordListReading(const std::string& path, StatusHandler& handler,
                                     std::function<void(const RecordRows&)> part,
                                     std::function<void(bool)> end)
    : file_(path, handler), handler_(handler), part_(std::move(part)), end_(std::move(end)) {
  next_.setSingleShot(true);
  QObject::connect(&next_, &QTimer::timeout, [this] { ReadPart(LaterPart); });
}

void RecordListReading::Start() {
  if (!file_.Open(true)) {
    End(false);
    return;
  }
  ReadPart(FirstPart);
}

void RecordListReading::ReadPart(std::size_t records) {
  {
    const ScopedPassOver busy(handler_, StatusSet{BTR_TRANSACTION_ACTIVE});
    if (!file_.BeginReadTransaction()) {
      if (file_.Status() == BTR_TRANSACTION_ACTIVE) {
        next_.start(WaitForTransaction);
        return;
      }
      End(false);
      return;
    }
  }
  RecordRows rows;
  bool more = last_ ? file_.After(*last_) : file_.First();
  while (more) {
    const ErrorRecordView record = ErrorRecordView::Of(file_.Raw());
    rows.Append(record);
    last_ = record.Number;
    if (rows.Size() == records) break;
    more = file_.Next();
  }
  const bool failed = !more && !file_.AtEnd();
  file_.EndTransaction();
  if (!rows.Empty()) part_(rows);
  if (failed) {
    End(false);
  } else if (!more) {
    End(true);
  } else {
    next_.start(0);
  }
}

void RecordListReading::End(bool whole) {
  done_ = true;
  file_.Close();
  end_(whole);
}
