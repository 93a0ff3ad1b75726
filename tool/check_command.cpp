// errfile check: the file opens, has the editor's layout, every record keeps
// the layout's rules and the keys come in order, once each, and the storage
// is sound. A record that cannot be read is a problem like any other: the
// walk steps over it and goes on.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "command_helpers.h"
#include "commands.h"
#include "output.h"
#include "recfile/storage_check.h"
#include "status/status_texts.h"
#include "tool/error_file.h"
#include "tool/visible_text.h"

namespace {

std::vector<std::string> RecordProblems(std::span<const std::uint8_t, ErrorRecordLength> record,
                                        std::uint16_t length) {
  std::vector<std::string> problems;
  if (length != ErrorRecordLength) {
    problems.push_back(length >= BTR_MAX_VARIABLE_RECORD_LENGTH
                           ? "the record is longer than " + std::to_string(length) + " bytes"
                           : "the record is " + std::to_string(length) + " bytes long");
  }
  const std::size_t nameLength = record[ErrorRecord::NameOffset];
  if (nameLength > ErrorRecord::NameMaxLength) {
    problems.push_back("the name's length byte is " + std::to_string(nameLength) + ", above " +
                       std::to_string(ErrorRecord::NameMaxLength));
  } else {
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
  if (std::any_of(text, zero, [](std::uint8_t b) { return b == '\r' || b == '\n'; })) {
    problems.push_back("the text holds a line break");
  }
  return problems;
}

std::string StatusWords(std::int16_t status) {
  return "Btrieve Error # " + std::to_string(status) + " - " + std::string(StatusTextOf(status));
}

// Walks the file in key order and writes each problem as it is found.
class Walk {
 public:
  Walk(ErrorFile& file, Output& out) : file_(file), out_(out) {}

  void Problem(const std::string& where, const std::string& what) {
    out_.Write(Visible(where) + ": " + what + "\n");
    ++problems_;
  }

  void Run() {
    bool ok = file_.First();
    while (!out_.Failed()) {
      const std::int16_t status = file_.Status();
      if (ok || status == BTR_DATA_BUFFER_TOO_SHORT) {
        Record();
        ok = file_.Next();
        continue;
      }
      if (status == BTR_END_OF_FILE) return;
      // The engine could not step on from here: a damaged page, say.
      const std::string where =
          last_ ? "after record " + std::to_string(*last_) : std::string("the first record");
      Problem(where, "cannot be read: " + StatusWords(status));
      switch (StepOver()) {
        case Step::End:
          return;
        case Step::Readable:
          ok = true;
          break;
        case Step::Unreadable:
          ok = file_.Next();
          break;
      }
    }
  }

  std::size_t Records() const { return records_; }
  std::size_t Problems() const { return problems_; }

 private:
  void Record() {
    ++records_;
    const std::int16_t key = file_.Current().Number;
    std::vector<std::string> found = RecordProblems(file_.Raw(), file_.ReadLength());
    if (last_ && key <= *last_) {
      found.push_back(key == *last_ ? "the number comes twice"
                                    : "the number comes after " + std::to_string(*last_));
    }
    last_ = key;
    for (const std::string& problem : found)
      Problem(std::to_string(key), problem);
  }

  enum class Step {
    End,
    Readable,    // the record is read and current
    Unreadable,  // named; positioned on its key
  };

  // The next number after the last one that the index gives: read when its
  // record can be, named when it cannot.
  Step StepOver() {
    const int first = last_ ? *last_ + 1 : -32768;
    for (int n = first; n <= 32767; ++n) {
      if (!file_.KeyAtOrAfter(static_cast<std::int16_t>(n))) {
        if (file_.Status() == BTR_END_OF_FILE) return Step::End;
        continue;  // this part of the index is damaged too: try further on
      }
      const std::int16_t next = file_.KeyNumber();
      if (file_.Read(next) || file_.Status() == BTR_DATA_BUFFER_TOO_SHORT) return Step::Readable;
      ++records_;
      Problem(std::to_string(next), "the record cannot be read: " + StatusWords(file_.Status()));
      last_ = next;
      n = next;
      if (file_.KeyAtOrAfter(next)) return Step::Unreadable;
    }
    return Step::End;
  }

  ErrorFile& file_;
  Output& out_;
  std::optional<std::int16_t> last_;
  std::size_t records_ = 0;
  std::size_t problems_ = 0;
};

}  // namespace

ExitStatus CheckCommand(const CommandOptions& options) {
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  // Another layout is refused on open, with what makes it another.
  if (!file.Open(true)) return OpenFailure(file);
  Output out;
  Walk walk(file, out);

  // The reads word their own failures, as problems of the file.
  file.Quietly(true);
  const bool snapshot = file.BeginReadTransaction();
  walk.Run();
  if (snapshot) file.EndTransaction();
  file.Quietly(false);

  // The storage's own check of its pages, indexes and stored keys.
  const StorageCheck storage = CheckStorage(options.File);
  if (storage.Status != BTR_SUCCESS && storage.Status != BTR_FILE_DAMAGED) {
    walk.Problem(options.File, "the storage check could not run: " + StatusWords(storage.Status));
  }
  for (const std::string& problem : storage.Problems)
    walk.Problem(options.File, problem);

  const std::size_t records = walk.Records();
  const std::size_t problems = walk.Problems();
  out.Write(std::to_string(records) + (records == 1 ? " record, " : " records, ") +
            std::to_string(problems) + (problems == 1 ? " problem" : " problems") + "\n");
  if (!out.Finish()) return ExitStatus::BadUsage;
  return problems == 0 ? ExitStatus::Done : ExitStatus::DataRefused;
}
