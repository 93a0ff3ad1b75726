// Reading a file's records for the Records window a part at a time, the
// first at once and the others between turns of the event loop, so that
// the window shows its first rows without waiting for the rest and keeps
// answering while they come in. Each part is one read transaction of its
// own, from the record after the last one read; what commits change
// between parts is told by the change count (ErrorFile::ChangeCount), by
// which the window reads anew. Through a position block of its own and the
// window's handler, like every other reading of the Records window.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "errorfile/error_file.h"
#include "record_rows.h"

class StatusHandler;

class RecordListReading {
 public:
  // part gets each part's rows, in number order and above those before it;
  // end whether every record came (false: a failure, reported by then). The
  // handler must outlive the reading.
  RecordListReading(const std::string& path, StatusHandler& handler,
                    std::function<void(const RecordRows&)> part, std::function<void(bool)> end);
  RecordListReading(const RecordListReading&) = delete;
  RecordListReading& operator=(const RecordListReading&) = delete;

  // Opens the file and reads the first part; the others follow.
  void Start();
  bool Done() const { return done_; }
  // The number of the last record read: what is still to come is after it.
  std::optional<std::int16_t> LastRead() const { return last_; }

 private:
  void ReadPart(std::size_t records);
  void End(bool whole);

  ErrorFile file_;
  StatusHandler& handler_;
  std::function<void(const RecordRows&)> part_;
  std::function<void(bool)> end_;
  QTimer next_;
  std::optional<std::int16_t> last_;
  bool done_ = false;
};
