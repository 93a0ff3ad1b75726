#include <algorithm>

#include "recfile/record_file.h"
#include "recfile/record_manager.h"

void RecordFile::GetRecord(std::int16_t operation, std::int16_t bias) {
  dataLength_ = DataRoom();
  // The handler is told the operation without the bias.
  CallWithRetry(static_cast<std::uint16_t>(operation + bias), static_cast<std::uint8_t>(operation),
                dataBuffer_, &dataLength_, keyBuffer_.get(), KeyRoom(),
                static_cast<std::int8_t>(keyNumber_));
}

void RecordFile::Insert() {
  WriteRecord(BTR_OP_INSERT);
}

void RecordFile::Update() {
  WriteRecord(BTR_OP_UPDATE);
}

void RecordFile::WriteRecord(std::uint8_t operation) {
  NormalizeKeyFields();
  do {
    // Checked on every attempt: a failed one may leave another length in
    // the word, and the record manager would read past the buffer.
    if (recordLength_ > DataRoom()) {
      status_ = BTR_DATA_BUFFER_TOO_SHORT;
      ShouldRetry(status_, operation, fileName_);
      return;
    }
    status_ = CallRecordManager(operation, positionBlock_.data(), dataBuffer_, &recordLength_,
                                keyBuffer_.get(), KeyRoom(), static_cast<std::int8_t>(keyNumber_));
  } while (ShouldRetry(status_, operation, fileName_));
}

void RecordFile::ClearRecord() {
  std::fill_n(dataBuffer_, DataRoom(), std::uint8_t{0});
  dataLength_ = 0;
}

void RecordFile::SetReporting(bool enabled) {
  if (handler_ != nullptr) handler_->SetEnabled(enabled);
}

void RecordFile::CallWithoutData(std::uint8_t operation, std::int8_t keyNumber) {
  // As for Close: the word and its length start from zero on every attempt,
  // so no attempt can claim more room than the word has.
  std::uint16_t scratchWord = 0;
  std::uint16_t length = 0;
  do {
    scratchWord = 0;
    length = 0;
    status_ = CallRecordManager(operation, positionBlock_.data(), &scratchWord, &length,
                                &scratchWord, 0, keyNumber);
  } while (ShouldRetry(status_, operation, fileName_));
}

void RecordFile::Delete() {
  CallWithoutData(BTR_OP_DELETE, static_cast<std::int8_t>(keyNumber_));
}

void RecordFile::BeginTransaction() {
  CallWithoutData(BTR_OP_BEGIN_TRANSACTION, BTR_TRANSACTION_WRITE);
}

void RecordFile::BeginReadTransaction() {
  CallWithoutData(BTR_OP_BEGIN_TRANSACTION, BTR_TRANSACTION_READ);
}

void RecordFile::EndTransaction() {
  CallWithoutData(BTR_OP_END_TRANSACTION, BTR_TRANSACTION_WRITE);
}

void RecordFile::AbortTransaction() {
  CallWithoutData(BTR_OP_ABORT_TRANSACTION, BTR_TRANSACTION_WRITE);
}
