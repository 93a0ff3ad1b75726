// errfile's status handling: the editor's (busy files retried, failures
// reported), and on a terminal a word about each wait for a file that
// another program holds.
#pragma once

#include <cstdint>

#include "status/status_handler.h"

class ToolStatusHandler : public StatusHandler {
 public:
  explicit ToolStatusHandler(ErrorReporter* reporter);

  bool HandleStatus(std::int16_t status, std::uint8_t operation,
                    const FileNameString& fileName) override;

 private:
  bool terminal_;
};
