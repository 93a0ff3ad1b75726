// The built editor as the soak runs it: started in the soak's folder with
// an exact environment and a home of its own, its standard error kept in a
// log, watched for its end and asked which file it holds open.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace reliability {

class EditorProcess {
 public:
  // Throws std::runtime_error when the program cannot start.
  EditorProcess(const std::string& program, const std::string& folder, const std::string& display,
                const std::string& log);
  // Kills it unless it has ended.
  ~EditorProcess();
  EditorProcess(const EditorProcess&) = delete;
  EditorProcess& operator=(const EditorProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Its exit status, or 128 + the signal, once it has ended.
  std::optional<int> Ended();
  std::optional<int> WaitFor(int timeoutMs);
  void Kill();

  // The error-message file of the folder it has open now (the path
  // through the folder), if any.
  std::optional<std::string> OpenFile() const;

 private:
  std::string folder_;
  pid_t pid_ = -1;
  std::optional<int> ended_;
};

}  // namespace reliability
