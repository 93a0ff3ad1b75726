// Where a command's output goes: standard output, or a file. A regular file
// is written under a temporary name beside it and renamed over it only once
// every byte is on the disk, so that a failed run leaves the old file as it
// was; the file put in its place keeps the old one's owner, group and mode
// as far as the writer may set them. A device or a FIFO is written straight
// into, never replaced. A symbolic link is followed to what it names, and
// that is written, unless it lies in a folder others may write (sticky,
// or writable by the group or by anyone) and belongs to neither the user,
// root nor the folder's owner: then nothing is written (the rule the kernel
// keeps with protected_symlinks, and for group folders too). Every write
// and the final flush are checked; the first failure is reported, once, to
// the function the owner gives: errfile says it on standard error, the
// editor shows it in a box.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class Output {
 public:
  // Hears the first failure as one line: "cannot write PATH: REASON", or
  // "the output PATH is ...; nothing was written" for a link refused.
  using Report = std::function<void(const std::string& failure)>;

  // "-" is standard output.
  Output(std::string path, Report report);
  ~Output();  // a file not finished is removed
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Makes the temporary file, or opens the device or FIFO; false, reported,
  // when it cannot, or when the path is a link not to be followed.
  bool Open();
  void Write(std::string_view bytes);
  void Put(char c) {
    if (buffer_.size() >= BufferSize) Flush();
    buffer_ += c;
  }
  // Flushes, then syncs and renames a file into place, or closes the
  // device, FIFO or standard output. False, reported, when any write failed.
  bool Finish();

  bool Failed() const { return failed_; }
  // Whether the bytes go to a terminal, which gets controls made visible.
  bool ToTerminal() const { return terminal_; }

 private:
  static constexpr std::size_t BufferSize = 1 << 16;
  void Flush();
  void Fail(int error);
  bool Refuse(const std::string& why);
  // The file the path names at the end of its links, in target_; false,
  // reported, when a link may not be followed or cannot be read.
  bool FollowLinks();
  bool OpenTemporary();

  std::string path_;    // as given, for the messages
  std::string target_;  // what is written or replaced
  Report report_;
  std::string temporary_;
  int fd_ = -1;
  bool straight_ = false;  // a device or a FIFO, written in place
  bool terminal_ = false;
  bool failed_ = false;
  bool finished_ = false;
  std::string buffer_;
};

// Whether path names the same file as input (one device and inode, through
// any link); false when either does not exist.
bool SameFile(const std::string& path, const std::string& input);
