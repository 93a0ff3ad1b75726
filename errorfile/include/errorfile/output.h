// Where a command's output goes: standard output, or a file that is written
// under a temporary name beside it and renamed over it only once every byte
// is on the disk, so that a failed run leaves the old file as it was. Every
// write and the final flush are checked; the first failure is reported,
// once, to the function the owner gives: errfile says it on standard error,
// the editor shows it in a box.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class Output {
 public:
  // Hears the first failure as one line, "cannot write PATH: REASON".
  using Report = std::function<void(const std::string& failure)>;

  // "-" is standard output.
  Output(std::string path, Report report);
  ~Output();  // a file not finished is removed
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Makes the temporary file; false, reported, when it cannot be made.
  bool Open();
  void Write(std::string_view bytes);
  void Put(char c) {
    if (buffer_.size() >= BufferSize) Flush();
    buffer_ += c;
  }
  // Flushes, then syncs and renames a file into place or closes standard
  // output. False, reported, when any write failed.
  bool Finish();

  bool Failed() const { return failed_; }
  // Whether the bytes go to a terminal, which gets controls made visible.
  bool ToTerminal() const { return terminal_; }

 private:
  static constexpr std::size_t BufferSize = 1 << 16;
  void Flush();
  void Fail(int error);

  std::string path_;
  Report report_;
  std::string temporary_;
  int fd_ = -1;
  bool terminal_ = false;
  bool failed_ = false;
  bool finished_ = false;
  std::string buffer_;
};

// Whether path names the same file as input (one device and inode, through
// any link); false when either does not exist.
bool SameFile(const std::string& path, const std::string& input);
