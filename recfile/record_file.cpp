/*
 * Prepares a file name for the record manager and runs its calls, with every status passing
 * through an optional handler that decides on another attempt. The constructor fits the name once
 * and keeps the outcome in nameFits_, which RefusedName turns into a status. The last attempt's
 * result stays in status_.
 */
#include "recfile/record_file.h"

#include <filesystem>
#include <new>

#include "recfile/allocation.h"
#include "recfile/record_manager.h"

std::unique_ptr<RecordFile> RecordFile::Make(std::string_view name, StatusHandler* handler,
                                             std::uint8_t* dataBuffer,
                                             std::uint16_t dataBufferSize) {
  if (AllocationShouldFail()) return nullptr;
  return std::unique_ptr<RecordFile>(new (std::nothrow)
                                         RecordFile(name, handler, dataBuffer, dataBufferSize));
}

// A path within MaxPathLength passes unchanged, even a relative one. A longer one must be absolute
// and lie below the working directory, whose prefix is cut off: in /data, a too long /data/books/x
// becomes books/x. The result therefore holds only while the working directory stays the same.
std::optional<std::string> RecordFile::PathForRecordManager(std::string_view path) {
  if (path.size() <= MaxPathLength) return std::string(path);
  std::error_code error;
  const std::string working = std::filesystem::current_path(error).string();
  if (error || path.front() != '/') return std::nullopt;
  // The root already ends in a slash; a second one would match no ordinary path. For other folders
  // the slash keeps /data from matching /database/x.
  const std::string folder = working == "/" ? working : working + "/";
  if (path.substr(0, folder.size()) != folder) return std::nullopt;
  const std::string_view below = path.substr(folder.size());
  if (below.empty() || below.size() > MaxPathLength) return std::nullopt;
  return std::string(below);
}

RecordFile::RecordFile(std::string_view name, StatusHandler* handler, std::uint8_t* dataBuffer,
                       std::uint16_t dataBufferSize)
    : dataBuffer_(dataBuffer),
      // An owned buffer has no size until Open knows the record length.
      dataBufferSize_(dataBuffer == nullptr ? std::uint16_t{0} : dataBufferSize),
      ownsDataBuffer_(dataBuffer == nullptr),
      handler_(handler) {
  const std::optional<std::string> fitted = PathForRecordManager(name);
  nameFits_ = fitted.has_value();
  // A name that does not fit is still kept, so RefusedName can report it to the handler.
  fileName_ = fitted ? std::string_view(*fitted) : name;
}

bool RecordFile::RefusedName(std::uint8_t operation) {
  if (nameFits_) return false;
  status_ = BTR_INVALID_FILE_NAME;
  // The answer is ignored, because another attempt would meet the same name.
  ShouldRetry(status_, operation, fileName_);
  return true;
}

RecordFile::~RecordFile() = default;

bool RecordFile::ShouldRetry(std::int16_t status, std::uint8_t operation,
                             const FileNameString& name) {
  const FileNameString copy = name;
  if (handler_ == nullptr) return false;
  return handler_->HandleStatus(status, operation, copy);
}

// Without a handler this makes exactly one call, since ShouldRetry then answers false.
void RecordFile::CallWithRetry(std::uint16_t operation, std::uint8_t reportedOperation, void* data,
                               std::uint16_t* dataLength, void* key, std::uint8_t keyLength,
                               std::int8_t keyNumber) {
  do {
    status_ = CallRecordManager(operation, positionBlock_.data(), data, dataLength, key, keyLength,
                                keyNumber);
  } while (ShouldRetry(status_, reportedOperation, fileName_));
}
