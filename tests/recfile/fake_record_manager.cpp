/*
 * Serves the layer's engine calls from a script. A new fake becomes the current one and hooks in
 * its static entry, which passes each call to the current object; that object records the inputs,
 * takes the next answer and writes its bytes into the caller's buffers. Inputs are copied first,
 * because the answer overwrites the same buffers. Fakes nest through the saved previous pointer,
 * so they must be destroyed in reverse order of construction.
 */
#include "tests/recfile/fake_record_manager.h"

#include "recman/btrcall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace recfiletest {

namespace {

// The entry is a plain function: it finds the fake in force here.
FakeRecordManager* current = nullptr;

constexpr std::uint16_t CloseOperation = BTR_OP_CLOSE;

std::vector<std::uint8_t> CopyOf(const void* bytes, std::size_t size) {
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  return size == 0 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(first, first + size);
}

}  // namespace

// The previous fake is saved in the initializer list, before the body overwrites current.
FakeRecordManager::FakeRecordManager() : previous_(current), scope_(&FakeRecordManager::Entry) {
  current = this;
}

FakeRecordManager::~FakeRecordManager() {
  current = previous_;
  EXPECT_TRUE(script_.empty()) << script_.size() << " scripted answers were not used";
}

std::vector<std::uint16_t> FakeRecordManager::Operations() const {
  std::vector<std::uint16_t> operations;
  for (const RecordedCall& call : calls_)
    operations.push_back(call.Operation);
  return operations;
}

std::int16_t FakeRecordManager::Entry(std::uint16_t operation, void* positionBlock,
                                      void* dataBuffer, std::uint16_t* dataLength, void* keyBuffer,
                                      std::uint8_t keyLength, std::int8_t keyNumber) {
  return current->Serve(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength,
                        keyNumber);
}

std::int16_t FakeRecordManager::Serve(std::uint16_t operation, void* positionBlock,
                                      void* dataBuffer, std::uint16_t* dataLength, void* keyBuffer,
                                      std::uint8_t keyLength, std::int8_t keyNumber) {
  RecordedCall call;
  call.Operation = operation;
  call.PositionBlock = positionBlock;
  call.DataBuffer = dataBuffer;
  call.DataLengthIn = *dataLength;
  call.KeyLength = keyLength;
  call.KeyNumber = keyNumber;
  call.Data = CopyOf(dataBuffer, *dataLength);
  call.Key = CopyOf(keyBuffer, keyLength);
  const bool isClose = operation == CloseOperation;
  // A close passes a two-byte word as its data buffer, so two bytes are read whatever the data
  // length says.
  if (isClose) {
    std::memcpy(&call.CloseWord, dataBuffer, sizeof call.CloseWord);
    call.KeyIsDataBuffer = keyBuffer == dataBuffer;
  }

  // Returned when the script is empty, so the layer sees a failure and not a success nobody
  // scripted.
  std::int16_t status = 20;
  if (script_.empty()) {
    ADD_FAILURE() << "unscripted record manager call, operation " << operation;
  } else {
    const ScriptedAnswer answer = std::move(script_.front());
    script_.pop_front();
    status = answer.Status;
    // An answer longer than the buffer is cut: 300 scripted bytes with a length of 100 write 100.
    const std::size_t room = isClose ? sizeof(std::uint16_t) : *dataLength;
    std::copy_n(answer.Data.begin(), std::min(answer.Data.size(), room),
                static_cast<std::uint8_t*>(dataBuffer));
    std::copy_n(answer.Key.begin(), std::min<std::size_t>(answer.Key.size(), keyLength),
                static_cast<std::uint8_t*>(keyBuffer));
    // Set after the copy, so a scripted length may differ from the number of bytes written.
    if (answer.DataLength) *dataLength = *answer.DataLength;
  }
  call.DataLengthOut = *dataLength;
  calls_.push_back(std::move(call));
  return status;
}

}  // namespace recfiletest
