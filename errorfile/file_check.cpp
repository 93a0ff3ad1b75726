/*
 * Checks an error file in two passes and hands each finding to a callback as it turns up. The
 * first pass walks the records in key order, tests the bytes and values of each, and searches for
 * the next usable key when the engine cannot step on. The second runs the storage check on the
 * file's path, once the read transaction is over. The callback ends the whole check by returning
 * false, and the summary then covers what was done so far.
 */
#include "errorfile/file_check.h"

#include <algorithm>

#include "errorfile/error_file.h"
#include "errorfile/record_rules.h"
#include "recfile/storage_check.h"
#include "status/status_texts.h"

namespace {

std::string StatusWords(std::int16_t status) {
  return "Btrieve Error # " + std::to_string(status) + " - " + std::string(StatusTextOf(status));
}

// Walks the file in key order and hands on each finding as it is found.
class Walk {
 public:
  Walk(ErrorFile& file, const std::function<bool(const CheckFinding&)>& found)
      : file_(file), found_(found) {}

  // The finding at which the callback says stop is still counted. Once set, stopped_ stays set,
  // and the loops test it before going on.
  void Find(std::string where, std::optional<std::int16_t> number, std::string what) {
    ++summary_.Findings;
    if (!found_({std::move(where), number, std::move(what)})) stopped_ = true;
  }

  void Run() {
    bool ok = file_.First();
    while (!stopped_) {
      const std::int16_t status = file_.Status();
      // A record too long for the buffer still has its first bytes there, so it is examined like
      // the others and its length is named as a problem.
      if (ok || status == BTR_DATA_BUFFER_TOO_SHORT) {
        Record();
        ok = file_.Next();
        continue;
      }
      if (status == BTR_END_OF_FILE) return;
      // The engine could not step on from here: a damaged page, say.
      const std::string where = last_ != NoRecordYet ? "after record " + std::to_string(last_)
                                                     : std::string("the first record");
      Find(where, std::nullopt, "cannot be read: " + StatusWords(status));
      switch (StepOver()) {
        case Step::End:
          return;
        case Step::Readable:
          // StepOver has already read this record, so the next round examines it without stepping
          // first.
          ok = true;
          break;
        case Step::Unreadable:
          // The record was named and the position is on its key, so Next goes on to the one behind
          // it.
          ok = file_.Next();
          break;
      }
    }
  }

  bool Stopped() const { return stopped_; }
  CheckSummary Summary() const { return summary_; }

 private:
  void Record() {
    ++summary_.Records;
    const std::int16_t key = file_.Current().Number;
    std::vector<std::string> problems = StoredRecordProblems(file_.Raw(), file_.ReadLength());
    // Keys should rise strictly along the walk. After 5, another 5 comes twice, and a 3 comes
    // after 5.
    if (last_ != NoRecordYet && key <= last_) {
      problems.push_back(key == last_ ? "the number comes twice"
                                      : "the number comes after " + std::to_string(last_));
    }
    last_ = key;
    for (std::string& problem : problems) {
      if (stopped_) return;
      Find(std::to_string(key), key, std::move(problem));
    }
  }

  enum class Step {
    End,
    Readable,    // the record is read and current
    Unreadable,  // named; positioned on its key
  };

  // The next number after the last one that the index gives: read when its
  // record can be, named when it cannot.
  Step StepOver() {
    // An int, because after 32767 the start is 32768, which no 16-bit number holds; the loop then
    // does not run and the walk ends.
    const int first = last_ != NoRecordYet ? last_ + 1 : -32768;
    for (int n = first; n <= 32767 && !stopped_; ++n) {
      if (!file_.KeyAtOrAfter(static_cast<std::int16_t>(n))) {
        if (file_.Status() == BTR_END_OF_FILE) return Step::End;
        continue;  // this part of the index is damaged too: try further on
      }
      const std::int16_t next = file_.KeyNumber();
      if (file_.Read(next) || file_.Status() == BTR_DATA_BUFFER_TOO_SHORT) return Step::Readable;
      // Counted here because Record never sees this one.
      ++summary_.Records;
      Find(std::to_string(next), next, "the record cannot be read: " + StatusWords(file_.Status()));
      last_ = next;
      n = next;
      // The failed read may have lost the position, so it is set again by key alone, without
      // touching the record.
      if (file_.KeyAtOrAfter(next)) return Step::Unreadable;
    }
    return Step::End;
  }

  ErrorFile& file_;
  // Held by reference, so the callback has to outlive the walk.
  const std::function<bool(const CheckFinding&)>& found_;
  // The number of the last record walked; an int, not an optional, which
  // GCC 12 takes for uninitialised once the walk is inlined.
  static constexpr int NoRecordYet = -32769;
  // The starting value is one below the lowest 16-bit number, so no record's number can be
  // mistaken for it.
  int last_ = NoRecordYet;
  CheckSummary summary_;
  bool stopped_ = false;
};

}  // namespace

// Tests the raw bytes first and then the values read from them, because reading caps a bad name
// length and stops the text at its zero, which would hide such faults.
std::vector<std::string> StoredRecordProblems(
    std::span<const std::uint8_t, ErrorRecordLength> record, std::uint16_t length) {
  std::vector<std::string> problems;
  if (length != ErrorRecordLength) {
    // At the largest length that a read can return, the record's full length is not known, only
    // that it is longer.
    problems.push_back(length >= BTR_MAX_VARIABLE_RECORD_LENGTH
                           ? "the record is longer than " + std::to_string(length) + " bytes"
                           : "the record is " + std::to_string(length) + " bytes long");
  }
  const std::size_t nameLength = record[ErrorRecord::NameOffset];
  if (nameLength > ErrorRecord::NameMaxLength) {
    problems.push_back("the name's length byte is " + std::to_string(nameLength) + ", above " +
                       std::to_string(ErrorRecord::NameMaxLength));
  } else {
    // Worked out only for a length within the limit; a larger one would put nameEnd beyond the
    // name's field.
    const auto nameEnd =
        record.begin() + static_cast<std::ptrdiff_t>(ErrorRecord::NameOffset + 1 + nameLength);
    const auto fieldEnd = record.begin() + static_cast<std::ptrdiff_t>(ErrorRecord::TextOffset);
    if (std::any_of(nameEnd, fieldEnd, [](std::uint8_t b) { return b != 0; })) {
      problems.push_back("bytes after the name are not zero");
    }
  }
  const auto text = record.begin() + static_cast<std::ptrdiff_t>(ErrorRecord::TextOffset);
  const auto end = record.end();
  const auto zero = std::find(text, end, std::uint8_t{0});
  if (zero == end) {
    problems.push_back("the text has no ending zero");
  } else if (std::any_of(zero, end, [](std::uint8_t b) { return b != 0; })) {
    problems.push_back("bytes after the text's ending zero are not zero");
  }
  ErrorRecord values = ErrorRecord::Read(record);
  // A broken length byte is the name's one problem: what it counts is not a name.
  if (nameLength > ErrorRecord::NameMaxLength) values.Name.clear();
  for (std::string& problem : RecordRules::RecordProblems(values))
    problems.push_back(std::move(problem));
  return problems;
}

CheckSummary CheckErrorFile(ErrorFile& file,
                            const std::function<bool(const CheckFinding&)>& found) {
  Walk walk(file, found);
  {
    StatusHandler* handler = file.Handler();
    std::optional<ScopedPassOver> quiet;
    // Failures become findings of the walk, so the handler passes over them. This ends with the
    // block, before the storage check.
    if (handler != nullptr) quiet.emplace(*handler, StatusHandler::EveryFailure());
    // The transaction gives the walk one unchanging state of the file. If it cannot begin, the
    // walk runs without it, and there is none to end.
    const bool snapshot = file.BeginReadTransaction();
    walk.Run();
    if (snapshot) file.EndTransaction();
  }
  if (walk.Stopped()) return walk.Summary();

  const std::string path(file.FileName());
  const StorageCheck storage = CheckStorage(path);
  // A damaged file is a result of the storage check, not a failure to run it; what it found
  // follows from storage.Problems.
  if (storage.Status != BTR_SUCCESS && storage.Status != BTR_FILE_DAMAGED)
    walk.Find(path, std::nullopt,
              "the storage check could not run: " + StatusWords(storage.Status));
  for (const std::string& problem : storage.Problems) {
    if (walk.Stopped()) break;
    walk.Find(path, std::nullopt, problem);
  }
  return walk.Summary();
}
