#include "errorfile/input_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

InputSource::InputSource(std::FILE* in) : in_(in), next_(block_), end_(block_) {}

InputSource::InputSource(std::string_view text)
    : next_(text.data()), end_(text.data() + text.size()) {}

bool InputSource::Refill() {
  if (in_ == nullptr || failed_) return false;
  // What has come so far, not a whole block: a pipe may bring rows slowly.
  ssize_t n = 0;
  do {
    n = read(fileno(in_), block_, sizeof block_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    failed_ = n < 0;
    error_ = n < 0 ? errno : 0;
    return false;
  }
  next_ = block_;
  end_ = block_ + n;
  return true;
}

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
