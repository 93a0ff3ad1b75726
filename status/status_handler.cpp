/*
 * Decides after each record-manager call whether it is to be repeated. HandleStatus drops statuses
 * outside the handled set, waits out busy ones while retries remain, answers passed-over ones
 * false and hands the rest to ReportStatus, which words the report and asks the reporter. The two
 * share the retry count, which returns to zero on every path here but a busy retry.
 */
#include "status/status_handler.h"

#include <string>

#include "platform/platform.h"
#include "status/status_notes.h"
#include "status/status_texts.h"

StatusHandler::StatusHandler(ErrorReporter* reporter) : reporter_(reporter) {}

void StatusHandler::AddStatuses(const StatusSet& statuses) {
  handledStatuses_ = handledStatuses_.Union(statuses);
}

void StatusHandler::SetEnabled(bool on) {
  enabled_ = on;
}

void StatusHandler::ResetRetries() {
  retryCount_ = 0;
}

bool StatusHandler::HandleStatus(std::int16_t status, std::uint8_t operation,
                                 const FileNameString& fileName) {
  // Only the low 8 bits take part in the membership test.
  const auto code = static_cast<std::uint8_t>(static_cast<std::uint16_t>(status) & 0xFFu);
  if (!enabled_ || !handledStatuses_.Contains(code)) {
    ResetRetries();
    return false;
  }
  // This comes before the pass-over test, so a passed-over 84 is still waited for. With five
  // retries allowed, the first five busy answers in a row pause and return true; the sixth falls
  // through.
  if (IsBusyStatus(status) && retryCount_ < maxRetries_) {
    ++retryCount_;
    PauseBeforeRetry();
    return true;
  }
  if (passedOver_.Contains(code)) {
    ResetRetries();
    return false;
  }
  return ReportStatus(status, operation, fileName) == ReportDecision::Retry;
}

void StatusHandler::PauseBeforeRetry() const {
  const std::uint32_t deadline = platform::GetCurrentTime() + std::uint32_t{retryDelay_};
  // The difference, not the raw readings, is compared as signed, so the pause
  // keeps its length when the tick count crosses 2^31 or wraps.
  do {
    platform::PeekMessage(platform::PM_NOREMOVE);
  } while (static_cast<std::int32_t>(platform::GetCurrentTime() - deadline) <= 0);
}

ReportDecision StatusHandler::ReportStatus(std::int16_t status, std::uint8_t operation,
                                           const FileNameString& fileName) {
  ReportDecision decision = ReportDecision::Ignore;
  if (reporter_ != nullptr) {
    TextString statusText = StatusText(status);
    // The note follows the text after a colon. TextString keeps the first 255 characters, so a
    // long note loses its end, not the status text.
    if (const std::string note = StatusNoteFor(status, fileName.View()); !note.empty())
      statusText = std::string(statusText.View()) + ": " + note;
    const TextString operationText = OperationText(operation);
    decision = reporter_->ShowError(status, statusText, operation, operationText, fileName);
  }
  if (decision == ReportDecision::Abort) platform::PostQuitMessage(AbortQuitCode);
  ResetRetries();
  return decision;
}

TextString StatusHandler::StatusText(std::int16_t status) {
  return StatusTextOf(status);
}

TextString StatusHandler::OperationText(std::uint16_t operation) {
  return OperationTextOf(operation);
}
