/*
 * Adds messages about busy files to the base handler, which still gets every status and decides
 * the result.
 */
#include "tool/tool_status_handler.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "errorfile/visible_text.h"

ToolStatusHandler::ToolStatusHandler(ErrorReporter* reporter)
    : StatusHandler(reporter), terminal_(isatty(STDERR_FILENO) == 1) {}

bool ToolStatusHandler::HandleStatus(std::int16_t status, std::uint8_t operation,
                                     const FileNameString& fileName) {
  if (IsBusyStatus(status) && Enabled()) {
    const std::string name = Visible(fileName.View());
    const unsigned seconds = RetryDelay() / 1000u;
    // Waiting lines go only to a terminal; giving up is said everywhere. With a delay of 2000 and
    // 5 retries, count 0 prints "waiting 2 s (1 of 5)" and count 5 "gave up after 10 s".
    if (RetryCount() < MaxRetries()) {
      if (terminal_) {
        std::fprintf(stderr, "errfile: %s is in use by another program; waiting %u s (%u of %u)\n",
                     name.c_str(), seconds, RetryCount() + 1u, unsigned{MaxRetries()});
      }
    } else {
      std::fprintf(stderr, "errfile: %s is still in use by another program; gave up after %u s\n",
                   name.c_str(), seconds * MaxRetries());
    }
  }
  return StatusHandler::HandleStatus(status, operation, fileName);
}
