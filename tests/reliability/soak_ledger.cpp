/*
 * Records writes from several threads and later decides whether a file holds what those writes
 * allow. Add reduces each write to a small entry with a digest in place of the record. Judge
 * groups one file's entries by record number, works out for each number which writes may have come
 * last, and compares them with what was found. One mutex guards both the file names and the
 * entries.
 */
#include "tests/reliability/soak_ledger.h"

#include <optional>
#include <span>

#include "errorfile/error_record.h"

namespace reliability {

// The image is sized first because Write takes a span of exactly ErrorRecordLength bytes.
RecordImage ImageOf(std::int16_t number, const std::string& name, const std::string& text) {
  RecordImage image(ErrorRecordLength);
  ErrorRecord{number, name, text}.Write(
      std::span<std::uint8_t, ErrorRecordLength>(image.data(), ErrorRecordLength));
  return image;
}

namespace {

std::uint64_t DigestOf(const RecordImage& image) {
  // FNV-1a: a soak writes too many records to keep them whole.
  std::uint64_t digest = 14695981039346656037ull;
  // The product wraps modulo 2^64, as unsigned arithmetic does and as the hash expects.
  for (const std::uint8_t byte : image) {
    digest ^= byte;
    digest *= 1099511628211ull;
  }
  return digest;
}

}  // namespace

void Ledger::Add(const LedgerWrite& write) {
  const std::lock_guard<std::mutex> hold(mutex_);
  std::uint32_t file = 0;
  // Entries keep the index of the name, so names are only appended and never moved. The search is
  // linear in the number of files.
  while (file < files_.size() && files_[file] != write.file)
    ++file;
  if (file == files_.size()) files_.push_back(write.file);
  // The values follow the order of Entry's fields. A delete stores digest 0, which Judge does not
  // compare: it looks at the deletes flag first.
  entries_.push_back({file, write.number, !write.record, write.acknowledged,
                      write.record ? DigestOf(*write.record) : 0, write.begin, write.end});
}

std::vector<std::string> Ledger::Files() const {
  const std::lock_guard<std::mutex> hold(mutex_);
  return files_;
}

Verdict Ledger::Judge(const std::string& file,
                      const std::map<std::int16_t, RecordImage>& found) const {
  const std::lock_guard<std::mutex> hold(mutex_);
  // The pointers lead into entries_, which an Add could reallocate; they hold because the lock is
  // kept to the end.
  std::map<std::int16_t, std::vector<const Entry*>> byNumber;
  for (const Entry& entry : entries_) {
    if (files_[entry.file] == file) byNumber[entry.number].push_back(&entry);
  }
  // A number found but never written gets an empty list of writes, so it is judged too and comes
  // out as damaged.
  for (const auto& [number, record] : found)
    byNumber.try_emplace(number);

  Verdict verdict;
  verdict.records = static_cast<int>(found.size());
  for (const auto& [number, writes] : byNumber) {
    // A write is overtaken when an acknowledged one began after it ended.
    std::optional<SoakClock::time_point> lastAcknowledgedBegin;
    for (const Entry* write : writes) {
      if (write->acknowledged && (!lastAcknowledgedBegin || write->begin > *lastAcknowledgedBegin))
        lastAcknowledgedBegin = write->begin;
    }
    // With acknowledged writes at 0 to 1 and 2 to 3, the last begin is 2 and the first write,
    // ended at 1, is ruled out. At 0 to 3 and 1 to 4 the last begin is 1, and either may have
    // landed last.
    const auto possible = [&](const Entry* write) {
      return !lastAcknowledgedBegin || write->end >= *lastAcknowledgedBegin;
    };
    const auto stored = found.find(number);
    const std::optional<std::uint64_t> digest =
        stored != found.end() ? std::optional(DigestOf(stored->second)) : std::nullopt;
    // An absent record starts out right when no write to it was acknowledged; otherwise only a
    // delete that is still possible makes it right.
    bool right = stored == found.end() && !lastAcknowledgedBegin;
    bool written = false;
    for (const Entry* write : writes) {
      const bool same = digest ? !write->deletes && write->digest == *digest : write->deletes;
      right = right || (same && possible(write));
      // Set even for an overtaken write, which is what tells old bytes come back (lost) from bytes
      // that nobody wrote (damaged).
      written = written || (same && digest);
    }
    if (right) continue;
    if (!digest || written) {
      ++verdict.lost;
      verdict.details.push_back(file + ": record " + std::to_string(number) +
                                (digest ? " holds a write another overtook" : " is missing"));
    } else {
      ++verdict.damaged;
      verdict.details.push_back(file + ": record " + std::to_string(number) +
                                " holds bytes no writer wrote");
    }
  }
  return verdict;
}

}  // namespace reliability
