// The bytes of an input file read forward once, a block at a time, with the
// line reached so far: readers hand on each entry as it ends, so that
// nothing needs the whole input in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

class InputSource {
 public:
  // Reads in, which stays the caller's.
  explicit InputSource(std::FILE* in);
  // Reads text, which must outlive the source.
  explicit InputSource(std::string_view text);
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // The next byte, or EOF at the end (or after a read error: see Failed).
  int Get() {
    if (next_ == end_ && !Refill()) return EOF;
    const char c = *next_++;
    ++bytes_;
    if (c == '\n') {
      ++line_;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      tokenLine_ = line_;
    }
    return static_cast<unsigned char>(c);
  }
  // The next byte without taking it.
  int Peek() {
    if (next_ == end_ && !Refill()) return EOF;
    return static_cast<unsigned char>(*next_);
  }
  bool AtEnd() { return next_ == end_ && !Refill(); }
  // Before anything is read: takes a UTF-8 byte-order mark (as Excel's
  // "CSV UTF-8" writes one), and answers a problem that names the encoding
  // when the input starts with a UTF-16 or UTF-32 mark instead.
  std::optional<std::string> TakeByteOrderMark();
  // The bytes up to and with the next line break, or to the end; false at
  // the end.
  bool ReadLine(std::string& line);

  // 1 on the first line.
  std::size_t Line() const { return line_; }
  // The line of the last byte read that was not blank.
  std::size_t TokenLine() const { return tokenLine_; }
  std::uint64_t BytesRead() const { return bytes_; }
  bool Failed() const { return failed_; }
  int Error() const { return error_; }  // the errno of the failed read

 private:
  bool Refill();
  // At least count bytes ahead of the next one, unless the input ends first.
  void Ahead(std::size_t count);
  // 0 at the end; a failure is kept for Failed.
  std::size_t ReadInto(char* into, std::size_t room);

  std::FILE* in_ = nullptr;
  char block_[1 << 16];
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  std::size_t line_ = 1;
  std::size_t tokenLine_ = 1;
  std::uint64_t bytes_ = 0;
  bool failed_ = false;
  int error_ = 0;
};
