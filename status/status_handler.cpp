#include "status/status_handler.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "status/status_texts.h"

namespace {

std::string UserName(uid_t user) {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(user);
}

// What a refused write or create may have met beside the file: a side file
// of the record manager's that is neither the user's nor the file owner's,
// not a plain file of one name, or writable by others than the file is (a
// colleague's, in a shared folder, which the user may not remove). Which
// one and whose; empty when there is none.
std::string InTheWay(std::string_view fileName) {
  const std::string file(fileName);
  struct stat owner {};
  const bool exists = stat(file.c_str(), &owner) == 0;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string name = file + suffix;
    struct stat side {};
    if (lstat(name.c_str(), &side) != 0) continue;
    const bool mine = side.st_uid == geteuid() || (exists && side.st_uid == owner.st_uid);
    const bool openToOthers =
        (side.st_mode & S_IWOTH) != 0 && (!exists || (owner.st_mode & S_IWOTH) == 0);
    if (mine && S_ISREG(side.st_mode) && side.st_nlink == 1 && !openToOthers) continue;
    const auto slash = name.find_last_of('/');
    return (slash == std::string::npos ? name : name.substr(slash + 1)) + " of user " +
           UserName(side.st_uid) + " is in the way";
  }
  return {};
}

}  // namespace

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
    if (status == BTR_ACCESS_DENIED || status == BTR_FILE_CREATION_ERROR) {
      if (const std::string note = InTheWay(fileName.View()); !note.empty())
        statusText = std::string(statusText.View()) + ": " + note;
    }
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
