/*
 * Hands out bytes from an open stream or from text in memory through one pair of pointers, next_
 * and end_, around what is still unread. A stream is read into block_ a piece at a time, while
 * text is used where it lies. A byte order mark has to be taken before anything else is read. A
 * failed read looks like the end of the input and is kept in failed_ and error_, so a caller must
 * tell the two apart.
 */
#include "errorfile/input_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

InputSource::InputSource(std::FILE* in) : in_(in), next_(block_), end_(block_) {}

// The text is not copied: its bytes must outlive the source.
InputSource::InputSource(std::string_view text)
    : next_(text.data()), end_(text.data() + text.size()) {}

std::size_t InputSource::ReadInto(char* into, std::size_t room) {
  // What has come so far, not a whole block: a pipe may bring rows slowly.
  ssize_t n = 0;
  do {
    n = read(fileno(in_), into, room);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    failed_ = true;
    error_ = errno;
    return 0;
  }
  return static_cast<std::size_t>(n);
}

bool InputSource::Refill() {
  if (in_ == nullptr || failed_) return false;
  const std::size_t n = ReadInto(block_, sizeof block_);
  if (n == 0) return false;
  next_ = block_;
  end_ = block_ + n;
  return true;
}

// Moves the unread bytes to the front of block_ and reads behind them until count are there or the
// input ends; a pipe bringing one byte at a time takes four reads for a count of 4.
void InputSource::Ahead(std::size_t count) {
  if (in_ == nullptr || failed_) return;
  std::size_t have = static_cast<std::size_t>(end_ - next_);
  if (have >= count) return;
  std::memmove(block_, next_, have);
  while (have < count) {
    const std::size_t n = ReadInto(block_ + have, sizeof block_ - have);
    if (n == 0) break;
    have += n;
  }
  next_ = block_;
  end_ = block_ + have;
}

std::optional<std::string> InputSource::TakeByteOrderMark() {
  using namespace std::string_view_literals;
  Ahead(4);
  const std::string_view head(next_, static_cast<std::size_t>(end_ - next_));
  const std::string_view utf8 = "\xEF\xBB\xBF";
  if (head.starts_with(utf8)) {
    next_ += utf8.size();
    bytes_ += utf8.size();
    return std::nullopt;
  }
  // UTF-32's little-endian mark begins as UTF-16's does: the longer first.
  static const struct {
    // A view with its length, since marks hold zero bytes: as a C string, the big-endian UTF-32
    // mark would be empty and match every input.
    std::string_view mark;
    const char* encoding;
    const char* order;
  } others[] = {
      {"\xFF\xFE\0\0"sv, "UTF-32", "little-endian"},
      {"\0\0\xFE\xFF"sv, "UTF-32", "big-endian"},
      {"\xFF\xFE"sv, "UTF-16", "little-endian"},
      {"\xFE\xFF"sv, "UTF-16", "big-endian"},
  };
  for (const auto& other : others) {
    if (head.starts_with(other.mark))
      return std::string("the input is ") + other.encoding + " (" + other.order +
             "), not UTF-8: convert it first, e.g. with iconv -f " + other.encoding + " -t UTF-8";
  }
  return std::nullopt;
}

// The newline stays in line, and a last line without one still counts as a line read; false means
// nothing was left.
bool InputSource::ReadLine(std::string& line) {
  line.clear();
  while (!AtEnd()) {
    const char* stop = std::find(next_, end_, '\n');
    const bool ended = stop != end_;
    if (ended) ++stop;
    line.append(next_, stop);
    bytes_ += static_cast<std::uint64_t>(stop - next_);
    next_ = stop;
    if (ended) {
      ++line_;
      tokenLine_ = line_;
      return true;
    }
  }
  return !line.empty();
}
