// errfile import: the target is opened first; the input is read once,
// forward, each row checked as it comes and kept in the file's bytes; then
// the numbers already in the file are read under one snapshot, and only
// when nothing is wrong anywhere are the records written, all in one
// transaction (with --mirror, the deletions of those INPUT does not hold
// too).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "command_helpers.h"
#include "commands.h"
#include "errorfile/checked_rows.h"
#include "progress_bar.h"
#include "say.h"
#include "translation_source.h"

namespace {

constexpr std::size_t ProblemsShown = 10;

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != stdin) std::fclose(file);
  }
};

void ReportProblems(std::vector<InputProblem>& problems, const std::string& input) {
  std::stable_sort(problems.begin(), problems.end(),
                   [](const InputProblem& a, const InputProblem& b) { return a.Line < b.Line; });
  for (std::size_t i = 0; i < problems.size() && i < ProblemsShown; ++i) {
    const InputProblem& p = problems[i];
    Say((p.Line != 0 ? input + ":" + std::to_string(p.Line) + ": " : input + ": ") + p.What);
  }
  if (problems.size() > ProblemsShown) {
    Say("... and " + std::to_string(problems.size() - ProblemsShown) + " more problems");
  }
  Say("nothing was written");
}

// Writes every row and deletes the unlisted numbers in one transaction,
// given up at the first failure.
bool WriteAll(ErrorFile& file, const CheckedRows& rows, const std::vector<bool>& exists,
              const std::set<std::int16_t>& unlisted, ProgressBar& progress) {
  if (!file.BeginTransaction()) return false;
  for (std::size_t i = 0; i < rows.entries.size(); ++i) {
    const ErrorRecord record = rows.Record(rows.entries[i]);
    const bool written =
        exists[i] ? file.Read(record.Number) && file.Update(record) : file.Insert(record);
    if (!written) {
      file.AbortTransaction();
      return false;
    }
    progress.Update(i + 1);
  }
  std::size_t done = rows.entries.size();
  for (const std::int16_t number : unlisted) {
    if (!file.Read(number) || !file.Delete()) {
      file.AbortTransaction();
      return false;
    }
    progress.Update(++done);
  }
  // A failed end has given the transaction up already: nothing to abort.
  return file.EndTransaction();
}

}  // namespace

ExitStatus ImportCommand(const CommandOptions& options) {
  // An input named .h still guesses a C header, which is only ever written.
  const Format* format = FormatOf(options, options.Input, false);
  if (format == nullptr || !SourceFitsFormat(options, *format)) return ExitStatus::BadUsage;
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ToolFile file(options.File);
  if (!file.OpenAndSay(false)) return OpenFailure(file);
  std::map<std::int16_t, std::string> sourceNames;
  if (!options.Source.empty()) {
    if (const ExitStatus read = ReadSourceNames(options.Source, sourceNames);
        read != ExitStatus::Done)
      return read;
  }

  const std::unique_ptr<std::FILE, FileCloser> in(
      options.Input == "-" ? stdin : std::fopen(options.Input.c_str(), "rb"));
  if (!in) {
    Say("cannot read " + options.Input + ": " + std::strerror(errno));
    return ExitStatus::BadUsage;
  }
  struct stat info {};
  const std::size_t size = fstat(fileno(in.get()), &info) == 0 && S_ISREG(info.st_mode)
                               ? static_cast<std::size_t>(info.st_size)
                               : 0;
  const std::string inputName = options.Input == "-" ? "<stdin>" : options.Input;

  ProgressBar progress("reading", size, size != 0 ? "" : "rows");
  InputSource source(in.get());
  CheckedRows rows([&](std::size_t count) {
    progress.Update(size != 0 ? static_cast<std::size_t>(source.BytesRead()) : count);
  });
  // What the reader tells, e.g. the entries left untranslated, is said
  // once the records are in.
  std::vector<std::string> notes;
  format->Read(source, rows,
               {options.Source.empty() ? nullptr : &sourceNames, options.Source,
                [&notes](const std::string& note) { notes.push_back(note); }});
  if (source.Failed()) {
    Say("cannot read " + inputName + ": " + std::strerror(source.Error()));
    return ExitStatus::BadUsage;
  }

  // One pass over the file's keys, under one snapshot, instead of a lookup
  // per row.
  std::set<std::int16_t> stored;
  if (!file.BeginReadTransaction()) return ExitStatus::RecordManagerFailure;
  const bool numbersRead = file.Numbers(stored);
  file.EndTransaction();
  if (!numbersRead) return ExitStatus::RecordManagerFailure;
  std::vector<bool> exists(rows.entries.size());
  // A mirror deletes what the input does not hold.
  std::set<std::int16_t> unlisted = options.Mirror ? stored : std::set<std::int16_t>();
  for (std::size_t i = 0; i < rows.entries.size(); ++i) {
    exists[i] = stored.count(rows.entries[i].number) != 0;
    unlisted.erase(rows.entries[i].number);
    if (exists[i] && !options.Replace && !options.Mirror) {
      rows.problems.push_back(
          {rows.entries[i].line, "number " + std::to_string(rows.entries[i].number) +
                                     " is already in the file (--replace overwrites)"});
    }
  }
  if (!rows.problems.empty()) {
    ReportProblems(rows.problems, inputName);
    return ExitStatus::DataRefused;
  }

  progress.Stage("writing", rows.entries.size() + unlisted.size(), "records");
  if (!WriteAll(file, rows, exists, unlisted, progress)) {
    Say("nothing was written");
    return ExitStatus::RecordManagerFailure;
  }
  for (const std::string& note : notes)
    Say(note);
  return ExitStatus::Done;
}
