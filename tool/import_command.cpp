// errfile import: the target is opened first; the input is read once,
// forward, each row checked as it comes and kept in the file's bytes; then
// the numbers already in the file are read under one snapshot, and only
// when nothing is wrong anywhere are the records written, all in one
// transaction (with --mirror, the deletions of those INPUT does not hold
// too). A dry run opens the file read-only and stops before the writing,
// with every problem told or the count it would write.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "command_helpers.h"
#include "commands.h"
#include "errorfile/checked_rows.h"
#include "errorfile/output.h"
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

// Where in the input the problems are: its elements for JSON ("element 3",
// "elements 0 to 6"), else how often the same was found on the line.
std::string Where(const std::vector<std::size_t>& elements) {
  if (elements.size() == 1) return "element " + std::to_string(elements.front());
  if (elements.back() - elements.front() + 1 == elements.size())
    return "elements " + std::to_string(elements.front()) + " to " +
           std::to_string(elements.back());
  constexpr std::size_t Listed = 5;
  std::string where = "elements ";
  for (std::size_t i = 0; i < elements.size() && i < Listed; ++i)
    where += (i == 0 ? "" : ", ") + std::to_string(elements[i]);
  if (elements.size() > Listed)
    where += " and " + std::to_string(elements.size() - Listed) + " more";
  return where;
}

// In the order of the input, each line's problems alike told once, the
// first ProblemsShown of them unless every one is asked for.
void ReportProblems(std::vector<InputProblem>& problems, const std::string& input, bool every) {
  std::stable_sort(problems.begin(), problems.end(),
                   [](const InputProblem& a, const InputProblem& b) { return a.Line < b.Line; });
  struct Told {
    const InputProblem* first;
    std::size_t count;
    std::vector<std::size_t> elements;
  };
  std::vector<Told> told;
  std::map<std::string_view, std::size_t> onLine;  // the line's problems so far, by text
  for (const InputProblem& problem : problems) {
    if (!told.empty() && told.back().first->Line != problem.Line) onLine.clear();
    const auto [at, fresh] = onLine.try_emplace(problem.What, told.size());
    if (fresh) told.push_back({&problem, 0, {}});
    Told& same = told[at->second];
    ++same.count;
    if (problem.Element) same.elements.push_back(*problem.Element);
  }
  const std::size_t shown = every ? told.size() : std::min(told.size(), ProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) {
    const Told& t = told[i];
    if (t.first->Line == 0) {
      Say(input + ": " + t.first->What);
      continue;
    }
    std::string text = t.first->What;
    if (!t.elements.empty()) {
      text = Where(t.elements) + ": " + text;
    } else if (t.count > 1) {
      text += " (" + std::to_string(t.count) + " times)";
    }
    SayAt(input + ":" + std::to_string(t.first->Line), text);
  }
  if (told.size() > shown) {
    Say("... and " + std::to_string(told.size() - shown) + " more problems (--dry-run tells all)");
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
  const std::optional<char> separator = SeparatorOf(options, *format);
  if (!separator) return ExitStatus::BadUsage;
  ToolFile file(options.File);
  if (!file.OpenAndSay(options.DryRun)) return OpenFailure(file);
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
                [&notes](const std::string& note) { notes.push_back(note); }, *separator});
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
      rows.problems.push_back({rows.entries[i].line,
                               "number " + std::to_string(rows.entries[i].number) +
                                   " is already in the file (--replace overwrites)",
                               rows.entries[i].element});
    }
  }
  if (!rows.problems.empty()) {
    ReportProblems(rows.problems, inputName, options.DryRun);
    return ExitStatus::DataRefused;
  }
  if (options.DryRun) {
    for (const std::string& note : notes)
      Say(note);
    const auto replaced = static_cast<std::size_t>(std::count(exists.begin(), exists.end(), true));
    const std::size_t count = rows.entries.size();
    Output out("-", Say);
    out.Write(std::to_string(count) + (count == 1 ? " record" : " records") +
              " would be written (" + std::to_string(count - replaced) + " new, " +
              std::to_string(replaced) + " replaced" +
              (options.Mirror ? ", " + std::to_string(unlisted.size()) + " deleted" : "") + ")\n");
    return out.Finish() ? ExitStatus::Done : ExitStatus::BadUsage;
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
