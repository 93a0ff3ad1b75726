// The records of open files read side by side in number order (a
// translation and its source) under one snapshot: the record manager's
// read transaction is the process's, and covers every file it reads.
#pragma once

#include <cstdint>
#include <optional>

#include "errorfile/error_file.h"
#include "errorfile/message.h"

// One read snapshot of every file read while it lives, begun through file.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(ErrorFile& file) : file_(file), begun_(file.BeginReadTransaction()) {}
  ~ReadSnapshot() {
    if (begun_) file_.EndTransaction();
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  // False when the transaction could not begin (reported).
  bool Begun() const { return begun_; }

 private:
  ErrorFile& file_;
  bool begun_;
};

// A file's records one a call, for a caller that holds a ReadSnapshot.
class RecordStream {
 public:
  // Over file, open, which must outlive the stream.
  explicit RecordStream(ErrorFile& file) : file_(file) {}
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // The next record; none at the end or after a failure (reported).
  std::optional<Message> Next();
  // A MessageSource over Next; the stream must outlive it.
  MessageSource Source() {
    return [this] { return Next(); };
  }
  // Whether every read so far succeeded or reached the end.
  bool Succeeded() const { return !failed_; }

 private:
  ErrorFile& file_;
  bool started_ = false;
  bool done_ = false;
  bool failed_ = false;
};
