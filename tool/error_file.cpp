/*
 * Turns each errfile operation into one or a few record-manager calls whose outcome is the status
 * left in file_. Reads, writes and the current record share buffer_, so a read or a Fill replaces
 * what was there. Open comes before any record work, and Update and Delete need a full read first,
 * since key-only steps leave no current record. Lookups that may miss tell handler_ which status
 * to expect, then withdraw it.
 */
#include "tool/error_file.h"

#include <algorithm>
#include <cstdio>

#include "errorfile/error_file.h"

// The record file keeps working through handler_ and buffer_, so both must be declared before
// file_: they are then built first and destroyed last.
ErrorFile::ErrorFile(const std::string& path)
    : file_(std::make_unique<RecordFile>(path, &handler_, buffer_.data(),
                                         static_cast<std::uint16_t>(buffer_.size()))) {}

ErrorFile::~ErrorFile() {
  file_->Close();
}

bool ErrorFile::Create() {
  CreateErrorFile(*file_);
  return file_->GetStatus() == 0;
}

bool ErrorFile::Open(bool readOnly) {
  file_->Open(readOnly ? BTR_MODE_READ_ONLY : BTR_MODE_NORMAL, "");
  if (file_->GetStatus() != 0) return false;
  if (const std::optional<std::string> refusal = CloseIfNotAnErrorMessageFile(*file_)) {
    std::fprintf(stderr, "errfile: %s\n", refusal->c_str());
    layoutRefused_ = true;
    return false;
  }
  return true;
}

bool ErrorFile::Close() {
  file_->Close();
  return !file_->IsOpen();
}

bool ErrorFile::Got() {
  if (file_->GetStatus() != 0) return false;
  // A 900-byte record would leave bytes 900 to 983 of the previous one in place; zeroing them
  // keeps Raw and Current from mixing two records.
  if (file_->DataLength() < ErrorRecordLength)
    std::fill(buffer_.begin() + file_->DataLength(), buffer_.begin() + ErrorRecordLength,
              std::uint8_t{0});
  return true;
}

bool ErrorFile::Read(std::int16_t number) {
  file_->BuildKey({ValueBytes(number)});
  file_->GetRecord(BTR_OP_GET_EQUAL, 0);
  return Got();
}

ErrorFile::Lookup ErrorFile::Find(std::int16_t number) {
  handler_.ExpectStatus(BTR_KEY_NOT_FOUND);
  const bool found = Read(number);
  handler_.ExpectStatus(std::nullopt);
  if (found) return Lookup::Found;
  // A missing number and a real failure both make Read false; only the status tells them apart.
  return file_->GetStatus() == BTR_KEY_NOT_FOUND ? Lookup::Absent : Lookup::Failed;
}

bool ErrorFile::First() {
  file_->GetRecord(BTR_OP_GET_FIRST, 0);
  return Got();
}

bool ErrorFile::Next() {
  file_->GetRecord(BTR_OP_GET_NEXT, 0);
  return Got();
}

bool ErrorFile::Exists(std::int16_t number) {
  handler_.ExpectStatus(BTR_KEY_NOT_FOUND);
  file_->BuildKey({ValueBytes(number)});
  file_->GetRecord(BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, 0);
  handler_.ExpectStatus(std::nullopt);
  return file_->GetStatus() == 0;
}

bool ErrorFile::KeyAtOrAfter(std::int16_t number) {
  file_->BuildKey({ValueBytes(number)});
  file_->GetRecord(BTR_OP_GET_GREATER_OR_EQUAL + BTR_KEY_ONLY_BIAS, 0);
  return file_->GetStatus() == 0;
}

bool ErrorFile::NextKey() {
  file_->GetRecord(BTR_OP_GET_NEXT + BTR_KEY_ONLY_BIAS, 0);
  return file_->GetStatus() == 0;
}

// The key is fetched unsigned and cast back to signed, so 65535 becomes -1.
std::int16_t ErrorFile::KeyNumber() const {
  return static_cast<std::int16_t>(BtrGetU16(file_->KeyBuffer()));
}

bool ErrorFile::Numbers(std::set<std::int16_t>& numbers) {
  std::uint8_t operation = BTR_OP_GET_FIRST + BTR_KEY_ONLY_BIAS;
  for (;;) {
    file_->GetRecord(operation, 0);
    // Running off the end is the normal way out and gives true; after any other status, numbers
    // holds only part of the file.
    if (file_->GetStatus() != 0) return AtEnd();
    numbers.insert(KeyNumber());
    operation = BTR_OP_GET_NEXT + BTR_KEY_ONLY_BIAS;
  }
}

void ErrorFile::Fill(const ErrorRecord& record) {
  // Write sets every byte of the record.
  record.Write(std::span<std::uint8_t>(buffer_).first<ErrorRecordLength>());
}

bool ErrorFile::Insert(const ErrorRecord& record) {
  Fill(record);
  file_->Insert();
  return file_->GetStatus() == 0;
}

bool ErrorFile::Update(const ErrorRecord& record) {
  Fill(record);
  file_->Update();
  return file_->GetStatus() == 0;
}

bool ErrorFile::Delete() {
  file_->Delete();
  return file_->GetStatus() == 0;
}

bool ErrorFile::BeginTransaction() {
  file_->BeginTransaction();
  return file_->GetStatus() == 0;
}

bool ErrorFile::BeginReadTransaction() {
  file_->BeginReadTransaction();
  return file_->GetStatus() == 0;
}

bool ErrorFile::EndTransaction() {
  file_->EndTransaction();
  return file_->GetStatus() == 0;
}

void ErrorFile::AbortTransaction() {
  file_->AbortTransaction();
}

bool ErrorFile::WhileOvertaken(const std::function<bool()>& readAndWrite) {
  for (int attempt = 1;; ++attempt) {
    const bool last = attempt == MaxWriteAttempts;
    handler_.PassOverChanges(!last);
    const bool done = readAndWrite();
    handler_.PassOverChanges(false);
    const std::int16_t status = file_->GetStatus();
    // Attempts 1 to 19 pass over a change and go round again; the 20th reports it and returns. The
    // status tested is that of the callback's last file call, so another call after the failed
    // write could hide the reason to retry.
    if (done || last || (status != BTR_RECORD_CHANGED && status != BTR_DUPLICATE_KEY)) return done;
  }
}

ErrorRecord ErrorFile::Current() const {
  return ErrorRecord::Read(Raw());
}
