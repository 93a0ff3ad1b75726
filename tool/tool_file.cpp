/*
 * Opens a file and keeps the reason for a refusal in refusal_, cleared at each new attempt.
 */
#include "tool/tool_file.h"

#include <filesystem>
#include <system_error>

#include "say.h"

bool ToolFile::OpenAndSay(bool readOnly) {
  refusal_.reset();
  {
    // BTR_NOT_OUR_FILE is passed over only within this block, since it gets its own message below.
    const ScopedPassOver foreign(handler, StatusSet{BTR_NOT_OUR_FILE});
    if (Open(readOnly)) return true;
  }
  if (Status() == BTR_NOT_OUR_FILE) {
    const std::string path(FileName());
    std::error_code error;
    const bool empty = std::filesystem::file_size(path, error) == 0 && !error;
    refusal_ = "not an error-message file: " + path + ": " +
               (empty ? "the file is empty" : "not a file of the record manager");
  } else {
    refusal_ = LayoutRefusal();
  }
  if (refusal_) Say(*refusal_);
  return false;
}
