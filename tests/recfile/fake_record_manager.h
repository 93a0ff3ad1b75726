// A scripted record manager in BTRCALL's place: records every call the layer
// makes and answers each from a script of statuses and output bytes. A call
// with no scripted answer fails the test, as does an answer left unused.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "recfile/record_manager.h"
#include "recman/btrcall.h"

namespace recfiletest {

struct RecordedCall {
  std::uint16_t Operation = 0;
  const void* PositionBlock = nullptr;
  const void* DataBuffer = nullptr;
  std::uint16_t DataLengthIn = 0;
  std::uint16_t DataLengthOut = 0;
  std::uint8_t KeyLength = 0;
  std::int8_t KeyNumber = 0;
  std::vector<std::uint8_t> Data;  // the DataLengthIn bytes handed in
  std::vector<std::uint8_t> Key;   // the KeyLength bytes handed in
  // Close only: the scratch word as handed in, and whether the key buffer
  // is that same word.
  std::uint16_t CloseWord = 0;
  bool KeyIsDataBuffer = false;
};

struct ScriptedAnswer {
  std::int16_t Status = BTR_SUCCESS;
  // Written to the data buffer, at most the data length handed in (the
  // close word: always its two bytes, as a careless engine could).
  std::vector<std::uint8_t> Data;
  std::optional<std::uint16_t> DataLength;  // left in the data length word
  std::vector<std::uint8_t> Key;            // written to the key buffer, at most KeyLength
};

class FakeRecordManager {
 public:
  FakeRecordManager();
  ~FakeRecordManager();
  FakeRecordManager(const FakeRecordManager&) = delete;
  FakeRecordManager& operator=(const FakeRecordManager&) = delete;

  void Answer(std::int16_t status) { script_.push_back({status, {}, {}, {}}); }
  void Answer(ScriptedAnswer answer) { script_.push_back(std::move(answer)); }
  const std::vector<RecordedCall>& Calls() const { return calls_; }
  std::vector<std::uint16_t> Operations() const;
  std::size_t PendingAnswers() const { return script_.size(); }

 private:
  static std::int16_t Entry(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                            std::uint16_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                            std::int8_t keyNumber);
  std::int16_t Serve(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                     std::uint16_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                     std::int8_t keyNumber);

  std::deque<ScriptedAnswer> script_;
  std::vector<RecordedCall> calls_;
  FakeRecordManager* previous_;
  ScopedRecordManager scope_;
};

}  // namespace recfiletest
