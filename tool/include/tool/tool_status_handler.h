// errfile's status handling: the editor's (busy files retried, failures
// reported), and on a terminal a word about each wait for a file that
// another program holds. A status the command expects, such as "no such
// key" when it asks whether a record exists, can be taken without a report.
#pragma once

#include <cstdint>
#include <optional>

#include "status/status_handler.h"

class ToolStatusHandler : public StatusHandler {
 public:
  explicit ToolStatusHandler(ErrorReporter* reporter);

  bool HandleStatus(std::int16_t status, std::uint8_t operation,
                    const FileNameString& fileName) override;

  // The status answered without a report until cleared (none).
  void ExpectStatus(std::optional<std::int16_t> status) { expected_ = status; }
  // Every failure but a busy file answered without a report, for a command
  // that words them itself.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  // The changes a colleague made meanwhile (80, and 5 for a number added)
  // answered without a report: the caller meets them by reading again.
  void PassOverChanges(bool on) { passOverChanges_ = on; }

 private:
  bool terminal_;
  bool quiet_ = false;
  bool passOverChanges_ = false;
  std::optional<std::int16_t> expected_;
};
