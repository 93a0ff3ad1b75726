// The soak's account of every write to its files, from errfile and from the
// editor alike, and the judgement of the files they leave. A write is known
// by when it began and ended and by whether its writer was told it was
// done (acknowledged). A record must then be as one write left it that no
// acknowledged write began after: the last acknowledged one, or one that
// may have landed after it (in flight, refused, killed). A record absent is
// right only when no acknowledged write made it or a delete may have come
// last.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace reliability {

using SoakClock = std::chrono::steady_clock;
using RecordImage = std::vector<std::uint8_t>;

// The 984 bytes errfile and the editor write for these values (bytes of
// the file, not UTF-8).
RecordImage ImageOf(std::int16_t number, const std::string& name, const std::string& text);

struct LedgerWrite {
  std::string file;
  std::int16_t number = 0;
  std::optional<RecordImage> record;  // none: the record deleted
  SoakClock::time_point begin;
  SoakClock::time_point end;
  bool acknowledged = false;
};

struct Verdict {
  int records = 0;  // found in the file
  int lost = 0;     // an acknowledged write missing, or undone by an older one
  int damaged = 0;  // a record no writer wrote
  std::vector<std::string> details;
};

class Ledger {
 public:
  // From any thread.
  void Add(const LedgerWrite& write);
  // Every file written.
  std::vector<std::string> Files() const;

  // found: every record of the file, read once every writer has ended.
  Verdict Judge(const std::string& file, const std::map<std::int16_t, RecordImage>& found) const;

 private:
  // A write as kept: an hour of writers makes millions.
  struct Entry {
    std::uint32_t file;
    std::int16_t number;
    bool deletes;
    bool acknowledged;
    std::uint64_t digest;  // of the record written
    SoakClock::time_point begin;
    SoakClock::time_point end;
  };

  mutable std::mutex mutex_;
  std::vector<std::string> files_;
  std::vector<Entry> entries_;
};

}  // namespace reliability
