// An error-message file as errfile uses it: the record file layer with the
// status handling behind it (busy files retried, failures reported on
// standard error), the editor's layout, checked on open, and one record
// buffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "errorfile/error_record.h"
#include "recfile/record_file.h"
#include "tool/stderr_reporter.h"
#include "tool/tool_status_handler.h"

class ErrorFile {
 public:
  // The longest path the record manager takes.
  static constexpr std::size_t MaxPathLength = RecordFile::MaxPathLength;

  explicit ErrorFile(const std::string& path);
  ~ErrorFile();  // closes the file
  ErrorFile(const ErrorFile&) = delete;
  ErrorFile& operator=(const ErrorFile&) = delete;

  // Each answers whether the record manager said 0; failures have been
  // reported on standard error by then.
  bool Create();
  // A file of another layout is closed again, before any record is read,
  // with "not an error-message file: ..." on standard error.
  bool Open(bool readOnly);
  bool LayoutRefused() const { return layoutRefused_; }
  bool Close();
  bool Read(std::int16_t number);
  // Read, with a number that is not in the file answered without a report.
  enum class Lookup { Found, Absent, Failed };
  Lookup Find(std::int16_t number);
  bool First();  // false at the end of the file too: see AtEnd
  bool Next();
  bool Insert(const ErrorRecord& record);
  bool Update(const ErrorRecord& record);  // the record last read
  bool Delete();                           // the record last read
  bool BeginTransaction();
  // One snapshot for the reads that follow, writers not locked out.
  bool BeginReadTransaction();
  bool EndTransaction();
  void AbortTransaction();

  // Runs readAndWrite, which reads what it needs and then writes, again
  // while the write meets a change a colleague made since the read (80, or
  // 5 for a number that was missing): a script never fails on a change made
  // before its own. Such a change is reported only when the last of
  // MaxWriteAttempts meets one too. Answers readAndWrite's last outcome.
  static constexpr int MaxWriteAttempts = 20;
  bool WhileOvertaken(const std::function<bool()>& readAndWrite);

  // Whether a record with the number exists, asked without a report.
  bool Exists(std::int16_t number);
  // Key-only steps, which leave no current record: the first number at or
  // after number, and the next one. KeyNumber is the number found.
  bool KeyAtOrAfter(std::int16_t number);
  bool NextKey();
  std::int16_t KeyNumber() const;
  // Failures answered without a report (busy files are still waited for).
  void Quietly(bool quiet) { handler_.SetQuiet(quiet); }
  // Every number in the file, read from the key alone; false on a failure,
  // which has been reported.
  bool Numbers(std::set<std::int16_t>& numbers);

  bool AtEnd() const { return file_->GetStatus() == BTR_END_OF_FILE; }
  std::int16_t Status() const { return file_->GetStatus(); }
  // The record last read, as the editor shows it, and as stored: its first
  // 984 bytes, zeros where it was shorter.
  ErrorRecord Current() const;
  std::span<const std::uint8_t, ErrorRecordLength> Raw() const {
    return std::span<const std::uint8_t>(buffer_).first<ErrorRecordLength>();
  }
  std::uint16_t ReadLength() const { return file_->DataLength(); }
  std::uint16_t RecordLength() const { return file_->RecordLength(); }
  RecordFile& Records() { return *file_; }

 private:
  void Fill(const ErrorRecord& record);
  // After a read: the bytes a short record left from the one before go.
  bool Got();

  StderrReporter reporter_;
  ToolStatusHandler handler_{&reporter_};
  bool layoutRefused_ = false;
  // Room for the longest record the engine keeps, so that a record of
  // another length is read whole and its length known.
  std::array<std::uint8_t, BTR_MAX_VARIABLE_RECORD_LENGTH> buffer_{};
  std::unique_ptr<RecordFile> file_;
};
