// ErrorFile: the typed operations on an error-message file, the one way the
// editor and errfile reach its records. Each goes through the RecordFile's
// calls and its status handler, so a busy file is waited for and a failure
// reported as that handler decides; the status stays in Status(). Each call
// that answers bool answers whether the record manager said 0.
//
// Ownership: either over a RecordFile the caller keeps (the editor's window
// owns its file and its record buffer), or over one of its own, made for a
// path, whose buffer holds the longest record the engine keeps, so that a
// record of another length is read whole and its length known. The status
// handler belongs to the caller and must outlive the object. One thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "errorfile/error_record.h"
#include "recfile/record_file.h"

class ErrorFile {
 public:
  // The longest path the record manager takes.
  static constexpr std::size_t MaxPathLength = RecordFile::MaxPathLength;
  // Whether the record manager can take path as it is or below the working
  // folder.
  static bool PathFits(const std::string& path);

  // Whether this user may change the file at path, as the record manager
  // keeps it (the file and what it makes beside it).
  static bool MayWrite(const std::string& path);
  // Whether output names the file at path or one the record manager keeps
  // beside it, through any link: writing there would destroy the file.
  static bool IsTheFileOrBesideIt(const std::string& output, const std::string& path);

  // Over file, which the caller keeps open or closed; its data buffer holds
  // at least ErrorRecordLength bytes.
  explicit ErrorFile(RecordFile& file);
  // Over a file of its own at path, reporting through handler; the
  // destructor closes it.
  ErrorFile(const std::string& path, StatusHandler& handler);
  ~ErrorFile();
  ErrorFile(const ErrorFile&) = delete;
  ErrorFile& operator=(const ErrorFile&) = delete;

  // Makes an empty file of the error-message layout; an existing file is
  // never replaced (BTR_FILE_EXISTS). The file is not opened.
  bool Create();
  // Opens the file and checks its layout: a file of another layout is closed
  // again before any record is read, and LayoutRefusal says why ("not an
  // error-message file: PATH: ...").
  bool Open(bool readOnly);
  const std::optional<std::string>& LayoutRefusal() const { return layoutRefusal_; }
  bool Close();
  bool IsOpen() const { return file_->IsOpen(); }

  // The record of the number, a failure reported as any other.
  bool Read(std::int16_t number);
  enum class Lookup { Found, Absent, Failed };
  // Read, with a number that is not in the file answered without a report.
  Lookup Find(std::int16_t number);
  // Whether a record of the number exists, from the key alone and with
  // reporting off: nothing is reported or waited for, and a failure counts
  // as absent. Leaves no current record (the position stays).
  bool Exists(std::int16_t number);
  // The first, next and previous records, and the first after number;
  // false at the ends too (AtEnd).
  bool First();
  bool After(std::int16_t number);
  bool Next();
  bool Previous();
  // Key-only steps, which leave no current record: the first number at or
  // after number, and the next one. KeyNumber is the number found.
  bool KeyAtOrAfter(std::int16_t number);
  bool NextKey();
  std::int16_t KeyNumber() const;
  // Every number in the file, read from the key alone; false on a failure.
  bool Numbers(std::set<std::int16_t>& numbers);

  // The record as a new one, and over the current one (the record last read).
  bool Insert(const ErrorRecord& record);
  bool Update(const ErrorRecord& record);
  bool Delete();  // the current record

  bool BeginTransaction();
  // One snapshot for the reads that follow, writers not locked out.
  bool BeginReadTransaction();
  bool EndTransaction();
  void AbortTransaction();

  // Runs readAndWrite, which reads what it needs and then writes, again
  // while the write meets a change a colleague made since the read
  // (BTR_RECORD_CHANGED, or BTR_DUPLICATE_KEY for a number that was
  // missing): such a change is reported only when the last of
  // MaxWriteAttempts meets one too. Answers readAndWrite's last outcome.
  static constexpr int MaxWriteAttempts = 20;
  bool WhileOvertaken(const std::function<bool()>& readAndWrite);

  // Visits every record in number order inside one read snapshot, which
  // other programs' writers do not wait for; visit answers false to stop.
  // Answers BTR_SUCCESS when every record was visited or the visit stopped,
  // else the status of the call that failed (reported by then).
  std::int16_t ForEachRecord(const std::function<bool(const ErrorRecord&)>& visit);
  // The same, each record seen where it stands in the buffer: for a visit
  // that needs only part of it, which copies nothing it does not need.
  std::int16_t ForEachView(const std::function<bool(const ErrorRecordView&)>& visit);

  // Equal answers mean that no one has committed a change to the records in
  // between (RecordFile::ChangeCount); none when that cannot be told.
  std::optional<std::uint64_t> ChangeCount() const { return file_->ChangeCount(); }

  std::int16_t Status() const { return file_->GetStatus(); }
  bool AtEnd() const { return file_->GetStatus() == BTR_END_OF_FILE; }
  // The record last read, as the editor shows it, and as stored: its first
  // 984 bytes, zeros where it was shorter.
  ErrorRecord Current() const;
  std::span<const std::uint8_t, ErrorRecordLength> Raw() const {
    return std::span<const std::uint8_t, ErrorRecordLength>(file_->DataBuffer(), ErrorRecordLength);
  }
  // How long the record last read was, and how long the file's records are.
  std::uint16_t ReadLength() const { return file_->DataLength(); }
  std::uint16_t RecordLength() const { return file_->RecordLength(); }
  const std::string_view FileName() const { return file_->FileName().View(); }
  // The handler every call goes through; null when the file has none.
  StatusHandler* Handler() const { return file_->Handler(); }
  // The record file beneath, for tests that store what this system would
  // not write.
  RecordFile& Records() { return *file_; }

 private:
  bool Succeeded() const;
  void Fill(const ErrorRecord& record);
  // After a read: the bytes a short record left from the one before go.
  bool Got();
  bool Step(std::int16_t operation);

  // A file of its own: the buffer first, since the file borrows it.
  std::unique_ptr<std::array<std::uint8_t, BTR_MAX_VARIABLE_RECORD_LENGTH>> ownBuffer_;
  std::unique_ptr<RecordFile> ownFile_;
  RecordFile* file_;
  std::optional<std::string> layoutRefusal_;
};
