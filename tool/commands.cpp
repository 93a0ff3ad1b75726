/*
 * Each command checks its arguments, opens the error file, does its work and turns the outcome
 * into an exit status. Arguments are checked before the file is opened, so a refused one leaves
 * the file untouched. Set and delete put their read and write together inside WhileOvertaken, so
 * that each new try starts from a fresh read. Text is converted from the stored code page to UTF-8
 * and passed through Visible before it is printed.
 */
#include "commands.h"

#include "command_helpers.h"
#include "errorfile/cp1252.h"
#include "output.h"
#include "recfile/record_file.h"
#include "say.h"
#include "tool/error_file.h"
#include "tool/record_rules.h"
#include "tool/visible_text.h"

bool PathFits(const std::string& path) {
  if (RecordFile::PathForRecordManager(path)) return true;
  Say("path is longer than " + std::to_string(ErrorFile::MaxPathLength) + " characters: " + path);
  return false;
}

// For use after a failed Open: a file with another layout counts as refused data, everything else
// as a record-manager failure.
ExitStatus OpenFailure(const ErrorFile& file) {
  return file.LayoutRefused() ? ExitStatus::DataRefused : ExitStatus::RecordManagerFailure;
}

std::optional<std::int16_t> NumberArgument(const CommandOptions& options) {
  std::string problem;
  const std::optional<std::int16_t> number = CheckNumber(options.Number, problem);
  if (!number) Say(problem);
  return number;
}

// The extension is compared as written: out.json gives json, but out.JSON and a name without a dot
// give csv.
std::string FormatOf(const CommandOptions& options, const std::string& otherFile) {
  if (!options.Format.empty()) return options.Format;
  const auto dot = otherFile.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : otherFile.substr(dot + 1);
  if (extension == "json") return "json";
  if (extension == "h") return "c-header";
  return "csv";
}

namespace {

ExitStatus NoRecord(const CommandOptions& options, std::int16_t number) {
  Say(options.File + " has no record " + std::to_string(number));
  return ExitStatus::NoSuchRecord;
}

}  // namespace

// Found leaves the record as the file's current one, which ShowCommand then takes with Current and
// DeleteCommand deletes.
ExitStatus ReadRecord(ErrorFile& file, const CommandOptions& options, std::int16_t number) {
  switch (file.Find(number)) {
    case ErrorFile::Lookup::Absent:
      return NoRecord(options, number);
    case ErrorFile::Lookup::Failed:
      return ExitStatus::RecordManagerFailure;
    case ErrorFile::Lookup::Found:
      break;
  }
  return ExitStatus::Done;
}

ExitStatus NewCommand(const CommandOptions& options) {
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  return file.Create() ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}

ExitStatus ListCommand(const CommandOptions& options) {
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  if (!file.Open(true)) return OpenFailure(file);
  // The whole walk runs in one read transaction, which is ended on each path after this line.
  if (!file.BeginReadTransaction()) return ExitStatus::RecordManagerFailure;
  Output out;
  std::string line;
  bool more = file.First();
  for (; more && !out.Failed(); more = file.Next()) {
    const ErrorRecord record = file.Current();
    line = std::to_string(record.Number);
    line += '\t';
    line += Visible(cp1252::ToUtf8(record.Name));
    line += '\n';
    out.Write(line);
  }
  // The loop also stops on a failed read or failed output, so the list is complete only if the
  // last step failed because the end was reached. This is asked before EndTransaction, so that it
  // speaks of the walk's last read.
  const bool read = !more && file.AtEnd();
  file.EndTransaction();
  if (!out.Finish()) return ExitStatus::BadUsage;
  return read ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}

ExitStatus ShowCommand(const CommandOptions& options) {
  const std::optional<std::int16_t> number = NumberArgument(options);
  if (!number || !PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  if (!file.Open(true)) return OpenFailure(file);
  if (const ExitStatus read = ReadRecord(file, options, *number); read != ExitStatus::Done)
    return read;
  const ErrorRecord record = file.Current();
  Output out;
  out.Write(Visible(cp1252::ToUtf8(record.Name)) + '\n' + Visible(cp1252::ToUtf8(record.Text)) +
            '\n');
  return out.Finish() ? ExitStatus::Done : ExitStatus::BadUsage;
}

// A bad number counts here as refused data, along with a bad name or text, while show and delete
// treat it as bad usage.
ExitStatus SetCommand(const CommandOptions& options) {
  std::string problem;
  ErrorRecord values;
  const std::optional<std::int16_t> number = CheckNumber(options.Number, problem);
  std::optional<std::string> name, text;
  // Each check runs only if those before it passed, so problem holds the first refusal.
  if (number && options.Name) name = CheckName(*options.Name, problem);
  if (number && problem.empty() && options.Text) text = CheckText(*options.Text, problem);
  if (!problem.empty()) {
    Say(problem + "; nothing was written");
    return ExitStatus::DataRefused;
  }
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  if (!file.Open(false)) return OpenFailure(file);
  // The dereference relies on CheckNumber filling problem whenever it returns no number; the
  // function has then already returned.
  values.Number = *number;
  // With no field given there is nothing to write: an existing record counts as done, a missing
  // one is bad usage rather than a new empty record.
  if (!name && !text) {
    const ErrorFile::Lookup found = file.Find(*number);
    if (found == ErrorFile::Lookup::Failed) return ExitStatus::RecordManagerFailure;
    if (found == ErrorFile::Lookup::Found) return ExitStatus::Done;
    Say(options.File + " has no record " + std::to_string(*number) +
        ": give --name or --text to make it");
    return ExitStatus::BadUsage;
  }
  // Read, then write: again while a colleague's change overtakes the read.
  const bool written = file.WhileOvertaken([&] {
    const ErrorFile::Lookup found = file.Find(*number);
    if (found == ErrorFile::Lookup::Failed) return false;
    const bool exists = found == ErrorFile::Lookup::Found;
    if (exists) {
      const ErrorRecord stored = file.Current();
      // Update takes a whole record, so a field not given is filled from the stored one: set 4
      // with only --text keeps the name. Because the read is repeated on each try, a colleague's
      // change to the other field is kept too.
      values.Name = name ? *name : stored.Name;
      values.Text = text ? *text : stored.Text;
    } else {
      // A new record gets an empty string for the field not given.
      values.Name = name.value_or("");
      values.Text = text.value_or("");
    }
    return exists ? file.Update(values) : file.Insert(values);
  });
  return written ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}

ExitStatus DeleteCommand(const CommandOptions& options) {
  const std::optional<std::int16_t> number = NumberArgument(options);
  if (!number || !PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  if (!file.Open(false)) return OpenFailure(file);
  // Kept outside the lambda so that the outcome of the last try's read is still known after the
  // loop.
  ExitStatus read = ExitStatus::Done;
  const bool deleted = file.WhileOvertaken([&] {
    // Delete is given no number, so the read must come first, on each try.
    read = ReadRecord(file, options, *number);
    return read == ExitStatus::Done && file.Delete();
  });
  // The read is looked at first: otherwise a missing record, which also makes deleted false, would
  // be returned as a record-manager failure.
  if (read != ExitStatus::Done) return read;
  return deleted ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}
