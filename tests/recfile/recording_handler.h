// A status handler that keeps every status, operation and name the record
// file hands it, then answers with the real policy; and a reporter that
// answers from a script (Ignore when it runs out) and keeps each report.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "status/error_reporter.h"
#include "status/status_handler.h"

namespace recfiletest {

struct HandledCall {
  std::int16_t Status;
  std::uint8_t Operation;
  std::string FileName;
  friend bool operator==(const HandledCall&, const HandledCall&) = default;
};

class ScriptedReporter : public ErrorReporter {
 public:
  ReportDecision ShowError(std::int16_t status, const TextString&, std::uint8_t operation,
                           const TextString&, const FileNameString&) override {
    reports.push_back({status, operation, {}});
    if (answers.empty()) return ReportDecision::Ignore;
    const ReportDecision answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::deque<ReportDecision> answers;
  std::vector<HandledCall> reports;
};

class RecordingHandler : public StatusHandler {
 public:
  using StatusHandler::StatusHandler;
  bool HandleStatus(std::int16_t status, std::uint8_t operation,
                    const FileNameString& fileName) override {
    calls.push_back({status, operation, std::string(fileName.View())});
    return StatusHandler::HandleStatus(status, operation, fileName);
  }

  std::vector<HandledCall> calls;
};

}  // namespace recfiletest
