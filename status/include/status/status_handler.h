// StatusHandler: the policy every record-manager status passes through.
//
// After each call the record file asks HandleStatus whether to repeat it.
// Busy records and files (84, 85) are retried after a pause, at most
// MaxRetries times in a row; any other handled status is reported through
// the ErrorReporter, whose Retry repeats the call and whose Abort posts the
// quit request with code 999, unless the caller has asked for it to be
// passed over. Everything else passes back unreported.
//
// One thread: the handler is used from the GUI thread only.
#pragma once

#include <cstdint>

#include "recman/btrcall.h"
#include "status/counted_string.h"
#include "status/error_reporter.h"
#include "status/status_set.h"

// Whether the status says that another program holds the record or the file.
constexpr bool IsBusyStatus(std::int16_t status) {
  return status == BTR_RECORD_IN_USE || status == BTR_FILE_IN_USE;
}

class StatusHandler {
 public:
  static constexpr int AbortQuitCode = 999;

  // The reporter is not owned and may be null: then every handled status
  // that is not a busy retry is answered false without a word.
  explicit StatusHandler(ErrorReporter* reporter);
  StatusHandler(const StatusHandler&) = delete;
  StatusHandler& operator=(const StatusHandler&) = delete;

  // Reports the status and returns the user's decision; posts the quit
  // request on Abort. Resets the busy-retry count whatever the decision.
  virtual ReportDecision ReportStatus(std::int16_t status, std::uint8_t operation,
                                      const FileNameString& fileName);
  // True when the call that produced status is to be repeated. Asked after
  // every call, successful ones included.
  virtual bool HandleStatus(std::int16_t status, std::uint8_t operation,
                            const FileNameString& fileName);
  virtual TextString StatusText(std::int16_t status);
  virtual TextString OperationText(std::uint16_t operation);
  virtual ~StatusHandler() = default;

  // HandledStatuses becomes the union of both sets.
  void AddStatuses(const StatusSet& statuses);
  void SetEnabled(bool on);
  void ResetRetries();
  // The statuses answered false without a report, for a caller that expects
  // them or words them itself; a busy one is still waited for first. Empty
  // unless set.
  void PassOver(const StatusSet& statuses) { passedOver_ = statuses; }
  const StatusSet& PassedOver() const { return passedOver_; }

  std::uint16_t RetryCount() const { return retryCount_; }
  std::uint16_t MaxRetries() const { return maxRetries_; }
  std::uint16_t RetryDelay() const { return retryDelay_; }
  const StatusSet& HandledStatuses() const { return handledStatuses_; }
  ErrorReporter* Reporter() const { return reporter_; }
  bool Enabled() const { return enabled_; }

  // Every code from 1 to 122 but End of file.
  static constexpr StatusSet DefaultStatuses() {
    return StatusSet{{1, BTR_END_OF_FILE - 1}, {BTR_END_OF_FILE + 1, 122}};
  }
  // Every failure, for PassOver.
  static constexpr StatusSet EveryFailure() { return StatusSet{{1, StatusSet::Capacity - 1}}; }

 private:
  void PauseBeforeRetry() const;

  std::uint16_t retryCount_ = 0;
  std::uint16_t maxRetries_ = 5;
  std::uint16_t retryDelay_ = 5000;
  StatusSet handledStatuses_ = DefaultStatuses();
  StatusSet passedOver_;
  ErrorReporter* reporter_;
  bool enabled_ = true;
};

// Passes over the statuses for its lifetime, then restores what was passed
// over before.
class ScopedPassOver {
 public:
  ScopedPassOver(StatusHandler& handler, const StatusSet& statuses)
      : handler_(handler), previous_(handler.PassedOver()) {
    handler_.PassOver(previous_.Union(statuses));
  }
  ~ScopedPassOver() { handler_.PassOver(previous_); }
  ScopedPassOver(const ScopedPassOver&) = delete;
  ScopedPassOver& operator=(const ScopedPassOver&) = delete;

 private:
  StatusHandler& handler_;
  StatusSet previous_;
};
