/*
 * Carries out new, list, show, set and delete, and supplies the argument checks that other
 * commands use as well. Each command checks its arguments first, then opens the file, then turns
 * the outcome into an exit status, so bad arguments never reach the file. Set and delete read and
 * write inside WhileOvertaken, whose function may run more than once and so must start from a
 * fresh read each time.
 */
#include "commands.h"

#include <sys/stat.h>

#include "command_helpers.h"
#include "errorfile/cp1252.h"
#include "errorfile/output.h"
#include "errorfile/record_rules.h"
#include "errorfile/visible_text.h"
#include "say.h"

// The limit itself belongs to ErrorFile; this adds the message, so callers just return their own
// status for bad usage.
bool PathFits(const std::string& path) {
  if (ErrorFile::PathFits(path)) return true;
  Say("path is longer than " + std::to_string(ErrorFile::MaxPathLength) + " characters: " + path);
  return false;
}

// Meant for use right after OpenAndSay has answered false. It prints nothing: a refusal of the
// file's layout gives 3, any other failure 1.
ExitStatus OpenFailure(const ToolFile& file) {
  return file.Refusal() ? ExitStatus::DataRefused : ExitStatus::RecordManagerFailure;
}

// Callers answer BadUsage for a bad number. SetCommand calls CheckNumber itself, because it
// answers DataRefused instead.
std::optional<std::int16_t> NumberArgument(const CommandOptions& options) {
  std::string problem;
  const std::optional<std::int16_t> number = RecordRules::CheckNumber(options.Number, problem);
  if (!number) Say(problem);
  return number;
}

namespace {

// Three names give "a, b or c", two give "a or b", and one stands alone.
std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return list;
}

ExitStatus NoRecord(const CommandOptions& options, std::int16_t number) {
  Say(options.File + " has no record " + std::to_string(number));
  return ExitStatus::NoSuchRecord;
}

}  // namespace

namespace {

// stat follows symbolic links, so /dev/stdout is judged by what it leads to. A path that does not
// exist yet answers false, which lets a new output file be judged by its extension.
bool IsStream(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace

// --format wins over the file's name, and a stream falls back to the default. Whichever way the
// format was found, it must still pass the check of its direction below.
const Format* FormatOf(const CommandOptions& options, const std::string& otherFile, bool writing) {
  const std::vector<std::string> names = writing ? WritableFormatNames() : ReadableFormatNames();
  const Format* format = nullptr;
  if (!options.Format.empty()) {
    format = FindFormat(options.Format);
  } else if (otherFile == "-" || IsStream(otherFile)) {
    // Standard input or output, /dev/stdout, a device or a FIFO: a stream,
    // which has no extension to name a format.
    format = FindFormat(DefaultFormat);
  } else {
    format = FormatForPath(otherFile);
    // A guess would write or read bytes the person did not mean.
    if (format == nullptr) {
      Say("cannot tell the format of " + otherFile + " from its extension: give --format " +
          Listed(names));
      return nullptr;
    }
  }
  // An extension can name a format that works in one direction only, so this check is needed even
  // after FormatForPath succeeds.
  if (format != nullptr && (writing ? format->CanWrite() : format->CanRead())) return format;
  // With a format in hand the message uses its table name; without one it repeats what --format
  // said.
  Say(std::string("unknown ") + (writing ? "output" : "input") + " format " +
      (format != nullptr ? std::string(format->Name) : options.Format) + " (" + Listed(names) +
      ")");
  return nullptr;
}

// The two empty answers differ: '\0' leaves the choice to the format, while nullopt means the
// option was refused and the command should stop.
std::optional<char> SeparatorOf(const CommandOptions& options, const Format& format) {
  if (options.Separator.empty()) return '\0';
  if (!format.HasSeparator) {
    Say("--separator is for csv; " + std::string(format.Name) + " has no separator");
    return std::nullopt;
  }
  // The parser admits only single characters and "tab", so the first character is the whole value
  // in the other cases.
  return options.Separator == "tab" ? '\t' : options.Separator.front();
}

// After Done the record found is the file's current one, which is why callers go on with
// file.Raw() or file.Delete() without giving the number again.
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
  ToolFile file(options.File);
  return file.Create() ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}

ExitStatus ListCommand(const CommandOptions& options) {
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ToolFile file(options.File);
  if (!file.OpenAndSay(true)) return OpenFailure(file);
  Output out("-", Say);
  std::string line;
  // The texts are not copied: the list shows names only.
  const std::int16_t read = file.ForEachView([&](const ErrorRecordView& record) {
    // One string is reused for all records; this assignment discards the previous line.
    line = std::to_string(record.Number);
    line += '\t';
    AppendVisibleFileText(line, record.Name);
    line += '\n';
    out.Write(line);
    // Once output has failed the answer is false, so that the walk need not go on for a reader
    // that is gone.
    return !out.Failed();
  });
  // Checked ahead of the read status, so a failed output answers 2 whatever the walk returned.
  if (!out.Finish()) return ExitStatus::BadUsage;
  return read == BTR_SUCCESS ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}

ExitStatus ShowCommand(const CommandOptions& options) {
  const std::optional<std::int16_t> number = NumberArgument(options);
  if (!number || !PathFits(options.File)) return ExitStatus::BadUsage;
  ToolFile file(options.File);
  if (!file.OpenAndSay(true)) return OpenFailure(file);
  if (const ExitStatus read = ReadRecord(file, options, *number); read != ExitStatus::Done)
    return read;
  // Raw() holds the wanted record only after ReadRecord has answered Done, so the two must stay in
  // this order.
  const ErrorRecordView record = ErrorRecordView::Of(file.Raw());
  std::string shown;
  AppendVisibleFileText(shown, record.Name);
  shown += '\n';
  AppendVisibleFileText(shown, record.Text);
  shown += '\n';
  Output out("-", Say);
  out.Write(shown);
  return out.Finish() ? ExitStatus::Done : ExitStatus::BadUsage;
}

// All values are checked before the file is opened, and the first problem stops the later checks.
// A refused value therefore leaves the file untouched.
ExitStatus SetCommand(const CommandOptions& options) {
  std::string problem;
  ErrorRecord values;
  const std::optional<std::int16_t> number = RecordRules::CheckNumber(options.Number, problem);
  std::optional<std::string> name, text;
  if (number && options.Name) name = RecordRules::CheckName(*options.Name, problem);
  if (number && problem.empty() && options.Text)
    text = RecordRules::CheckText(*options.Text, problem);
  // Dereferencing number further down relies on CheckNumber filling problem whenever it returns
  // none.
  if (!problem.empty()) {
    Say(problem + "; nothing was written");
    return ExitStatus::DataRefused;
  }
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ToolFile file(options.File);
  if (!file.OpenAndSay(false)) return OpenFailure(file);
  values.Number = *number;
  // With no field given there is nothing to change: an existing record is a success, while an
  // absent one cannot be made from a number alone.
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
    // The lookup is repeated in each round because the record may have appeared, gone or changed
    // since; it decides anew between Update and Insert.
    const ErrorFile::Lookup found = file.Find(*number);
    if (found == ErrorFile::Lookup::Failed) return false;
    const bool exists = found == ErrorFile::Lookup::Found;
    if (exists) {
      const ErrorRecord stored = file.Current();
      // With only --text given, the name comes from the record as just read. Keeping one from an
      // earlier round would undo a colleague's change.
      values.Name = name ? *name : stored.Name;
      values.Text = text ? *text : stored.Text;
    } else {
      // A new record gets an empty string for the field that was not given.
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
  ToolFile file(options.File);
  if (!file.OpenAndSay(false)) return OpenFailure(file);
  // Declared outside the lambda, which can answer only a bool, so that an absent record and a
  // failed read keep their own statuses.
  ExitStatus read = ExitStatus::Done;
  const bool deleted = file.WhileOvertaken([&] {
    read = ReadRecord(file, options, *number);
    return read == ExitStatus::Done && file.Delete();
  });
  // Must come before deleted is looked at: a missing record also makes it false, but has to answer
  // 4 and not 1.
  if (read != ExitStatus::Done) return read;
  return deleted ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}
