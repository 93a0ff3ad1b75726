/*
 * Wraps a Btrieve record file that holds error records under a 16-bit number key. Each method
 * makes its call on the record file and turns the status left there into a bool, so the status of
 * the last call is shared state that the next call replaces. Reads and writes also share one data
 * buffer and one key buffer. Reading, stepping and writing need a file that is open, and Open
 * accepts only one with the expected layout.
 */
#include "errorfile/error_file.h"

#include <algorithm>

#include "errorfile/error_file_layout.h"
#include "recfile/record_manager.h"

bool ErrorFile::PathFits(const std::string& path) {
  return RecordFile::PathForRecordManager(path).has_value();
}

bool ErrorFile::MayWrite(const std::string& path) {
  return MayWriteFile(path);
}

bool ErrorFile::IsTheFileOrBesideIt(const std::string& output, const std::string& path) {
  return IsFileOrItsSideFile(output, path);
}

// Borrows a file that the caller owns: it must outlive this object, and the destructor does not
// close it.
ErrorFile::ErrorFile(RecordFile& file) : file_(&file) {}

// The record file is handed the address of the buffer, so ownBuffer_ has to be declared before
// ownFile_: members are built in the order of their declaration, whatever the order of this list.
ErrorFile::ErrorFile(const std::string& path, StatusHandler& handler)
    : ownBuffer_(std::make_unique<std::array<std::uint8_t, BTR_MAX_VARIABLE_RECORD_LENGTH>>()),
      ownFile_(std::make_unique<RecordFile>(path, &handler, ownBuffer_->data(),
                                            static_cast<std::uint16_t>(ownBuffer_->size()))),
      file_(ownFile_.get()) {}

ErrorFile::~ErrorFile() {
  if (ownFile_) ownFile_->Close();
}

bool ErrorFile::Create() {
  CreateErrorFile(*file_);
  return Succeeded();
}

// When the file opens but has the wrong layout, it is closed again and the reason stays in
// layoutRefusal_. False without a refusal means that the open itself failed.
bool ErrorFile::Open(bool readOnly) {
  layoutRefusal_.reset();
  file_->Open(readOnly ? BTR_MODE_READ_ONLY : BTR_MODE_NORMAL, "");
  if (file_->GetStatus() != BTR_SUCCESS) return false;
  layoutRefusal_ = CloseIfNotAnErrorMessageFile(*file_);
  return !layoutRefusal_;
}

bool ErrorFile::Close() {
  file_->Close();
  return !file_->IsOpen();
}

bool ErrorFile::Succeeded() const {
  return file_->GetStatus() == BTR_SUCCESS;
}

bool ErrorFile::Got() {
  if (!Succeeded()) return false;
  // A short record leaves bytes of an earlier one behind it in the buffer; they are zeroed so that
  // they cannot be read as part of this one.
  if (file_->DataLength() < ErrorRecordLength)
    std::fill(file_->DataBuffer() + file_->DataLength(), file_->DataBuffer() + ErrorRecordLength,
              std::uint8_t{0});
  return true;
}

bool ErrorFile::Read(std::int16_t number) {
  file_->BuildKey({ValueBytes(number)});
  file_->GetRecord(BTR_OP_GET_EQUAL, 0);
  return Got();
}

ErrorFile::Lookup ErrorFile::Find(std::int16_t number) {
  bool found = false;
  if (StatusHandler* handler = file_->Handler()) {
    // A missing number is an answer here, not a failure, so the handler passes over that one
    // status.
    const ScopedPassOver absent(*handler, StatusSet{BTR_KEY_NOT_FOUND});
    found = Read(number);
  } else {
    found = Read(number);
  }
  if (found) return Lookup::Found;
  return file_->GetStatus() == BTR_KEY_NOT_FOUND ? Lookup::Absent : Lookup::Failed;
}

// Asks for the key alone, with reporting off, so no record is fetched. Any failure gives false;
// Find tells an absent number from a failed read.
bool ErrorFile::Exists(std::int16_t number) {
  file_->SetReporting(false);
  file_->BuildKey({ValueBytes(number)});
  file_->GetRecord(BTR_OP_GET_EQUAL, BTR_KEY_ONLY_BIAS);
  file_->SetReporting(true);
  return Succeeded();
}

bool ErrorFile::Step(std::int16_t operation) {
  file_->GetRecord(operation, 0);
  return Got();
}

bool ErrorFile::First() {
  return Step(BTR_OP_GET_FIRST);
}

bool ErrorFile::After(std::int16_t number) {
  file_->BuildKey({ValueBytes(number)});
  return Step(BTR_OP_GET_GREATER);
}

bool ErrorFile::Next() {
  return Step(BTR_OP_GET_NEXT);
}

bool ErrorFile::Previous() {
  return Step(BTR_OP_GET_PREVIOUS);
}

bool ErrorFile::KeyAtOrAfter(std::int16_t number) {
  file_->BuildKey({ValueBytes(number)});
  file_->GetRecord(BTR_OP_GET_GREATER_OR_EQUAL, BTR_KEY_ONLY_BIAS);
  return Succeeded();
}

bool ErrorFile::NextKey() {
  file_->GetRecord(BTR_OP_GET_NEXT, BTR_KEY_ONLY_BIAS);
  return Succeeded();
}

// Takes the number from the key buffer, where the engine puts the key it found, so it is
// meaningful only after a successful read. BuildKey overwrites it.
std::int16_t ErrorFile::KeyNumber() const {
  return static_cast<std::int16_t>(BtrGetU16(file_->KeyBuffer()));
}

// Adds to the set without clearing it first. Only keys are read; when a step does not succeed,
// AtEnd decides whether the walk was complete.
bool ErrorFile::Numbers(std::set<std::int16_t>& numbers) {
  std::int16_t operation = BTR_OP_GET_FIRST;
  for (;;) {
    file_->GetRecord(operation, BTR_KEY_ONLY_BIAS);
    if (file_->GetStatus() != BTR_SUCCESS) return AtEnd();
    numbers.insert(KeyNumber());
    operation = BTR_OP_GET_NEXT;
  }
}

void ErrorFile::Fill(const ErrorRecord& record) {
  // Write sets every byte of the record.
  record.Write(std::span<std::uint8_t, ErrorRecordLength>(file_->DataBuffer(), ErrorRecordLength));
}

bool ErrorFile::Insert(const ErrorRecord& record) {
  Fill(record);
  file_->Insert();
  return Succeeded();
}

// Update and Delete act on the engine's current record, so a successful read must come before
// them.
bool ErrorFile::Update(const ErrorRecord& record) {
  Fill(record);
  file_->Update();
  return Succeeded();
}

bool ErrorFile::Delete() {
  file_->Delete();
  return Succeeded();
}

bool ErrorFile::BeginTransaction() {
  file_->BeginTransaction();
  return Succeeded();
}

bool ErrorFile::BeginReadTransaction() {
  file_->BeginReadTransaction();
  return Succeeded();
}

bool ErrorFile::EndTransaction() {
  file_->EndTransaction();
  return Succeeded();
}

void ErrorFile::AbortTransaction() {
  file_->AbortTransaction();
}

// Runs the callback again when another writer changed the record or took the number first. The
// callback must read afresh each time, and a failing call must be its last on this file, since the
// status is looked at afterwards. The last attempt runs without the pass-over, so that its failure
// is reported; without a handler the first attempt is the last.
bool ErrorFile::WhileOvertaken(const std::function<bool()>& readAndWrite) {
  StatusHandler* handler = file_->Handler();
  for (int attempt = 1;; ++attempt) {
    const bool last = attempt == MaxWriteAttempts || handler == nullptr;
    bool done = false;
    if (last) {
      done = readAndWrite();
    } else {
      const ScopedPassOver changes(*handler, StatusSet{BTR_RECORD_CHANGED, BTR_DUPLICATE_KEY});
      done = readAndWrite();
    }
    const std::int16_t status = file_->GetStatus();
    if (done || last || (status != BTR_RECORD_CHANGED && status != BTR_DUPLICATE_KEY)) return done;
  }
}

std::int16_t ErrorFile::ForEachRecord(const std::function<bool(const ErrorRecord&)>& visit) {
  return ForEachView([&visit](const ErrorRecordView& record) { return visit(record.Copy()); });
}

// Walks the records in key order within one read transaction. The next step reads over the bytes
// that a view points to, so visit must not keep it; ForEachRecord hands out copies instead.
std::int16_t ErrorFile::ForEachView(const std::function<bool(const ErrorRecordView&)>& visit) {
  if (!BeginReadTransaction()) return file_->GetStatus();
  bool more = First();
  for (; more; more = Next()) {
    if (!visit(ErrorRecordView::Of(Raw()))) break;
  }
  // When visit breaks off, more is still true, and that counts as success. The status is taken
  // before EndTransaction, which sets its own.
  const std::int16_t status = more || AtEnd() ? BTR_SUCCESS : file_->GetStatus();
  EndTransaction();
  return status;
}

ErrorRecord ErrorFile::Current() const {
  return ErrorRecord::Read(Raw());
}
