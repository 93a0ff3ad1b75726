#include "tool/error_file.h"

ErrorFile::ErrorFile(const std::string& path)
    : file_(std::make_unique<RecordFile>(path, &handler_, buffer_.data(), ErrorRecordLength)) {}

ErrorFile::~ErrorFile() {
  file_->Close();
}

bool ErrorFile::Create() {
  using namespace ErrorFileLayout;
  file_->AddKey(KeyPosition, KeyLength, KeyFlags, KeyExtendedType, KeyNullValue, KeyJustification);
  file_->Create(FileFlags, ErrorRecordLength, PageSize, Preallocation, CreateKeyNumber);
  return file_->GetStatus() == 0;
}

bool ErrorFile::Open(bool readOnly) {
  constexpr std::int8_t Normal = 0;
  constexpr std::int8_t ReadOnly = -2;
  file_->Open(readOnly ? ReadOnly : Normal, "");
  return file_->GetStatus() == 0;
}

bool ErrorFile::Close() {
  file_->Close();
  return !file_->IsOpen();
}

bool ErrorFile::Read(std::int16_t number) {
  file_->BuildKey(&number);
  file_->GetRecord(RecordFile::OpGetEqual, 0);
  return file_->GetStatus() == 0;
}

bool ErrorFile::First() {
  file_->GetRecord(RecordFile::OpGetFirst, 0);
  return file_->GetStatus() == 0;
}

bool ErrorFile::Next() {
  file_->GetRecord(RecordFile::OpGetNext, 0);
  return file_->GetStatus() == 0;
}

bool ErrorFile::Exists(std::int16_t number) {
  file_->SetReporting(false);
  file_->BuildKey(&number);
  file_->GetRecord(RecordFile::OpGetEqualKeyOnly, 0);
  file_->SetReporting(true);
  return file_->GetStatus() == 0;
}

bool ErrorFile::Numbers(std::set<std::int16_t>& numbers) {
  std::uint8_t operation = RecordFile::OpGetFirst + RecordFile::KeyOnlyBias;
  for (;;) {
    file_->GetRecord(operation, 0);
    if (file_->GetStatus() != 0) return AtEnd();
    const std::uint8_t* key = file_->KeyBuffer();
    numbers.insert(static_cast<std::int16_t>(static_cast<std::uint16_t>(key[0] | key[1] << 8)));
    operation = RecordFile::OpGetNext + RecordFile::KeyOnlyBias;
  }
}

void ErrorFile::Fill(const RecordValues& values) {
  file_->ClearRecord();
  ErrorRecord{values.Number, values.Name, values.Text}.Write(buffer_);
}

bool ErrorFile::Insert(const RecordValues& values) {
  Fill(values);
  file_->Insert();
  return file_->GetStatus() == 0;
}

bool ErrorFile::Update(const RecordValues& values) {
  Fill(values);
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

bool ErrorFile::EndTransaction() {
  file_->EndTransaction();
  return file_->GetStatus() == 0;
}

void ErrorFile::AbortTransaction() {
  file_->AbortTransaction();
}

ErrorRecord ErrorFile::Current() const {
  return ErrorRecord::Read(buffer_);
}
