#include "commands.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "errorfile/cp1252.h"
#include "progress_bar.h"
#include "tool/c_header.h"
#include "tool/csv_format.h"
#include "tool/error_file.h"
#include "tool/json_format.h"
#include "tool/record_rules.h"

namespace {

constexpr std::size_t ProblemsShown = 10;

void Say(const std::string& text) {
  std::fprintf(stderr, "errfile: %s\n", text.c_str());
}

// The NUMBER of a command that reads or deletes one record.
std::optional<std::int16_t> NumberArgument(const CommandOptions& options) {
  std::string problem;
  const std::optional<std::int16_t> number = CheckNumber(options.Number, problem);
  if (!number) Say(problem);
  return number;
}

std::string FormatOf(const CommandOptions& options, const std::string& otherFile) {
  if (!options.Format.empty()) return options.Format;
  const auto dot = otherFile.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : otherFile.substr(dot + 1);
  if (extension == "json") return "json";
  if (extension == "h") return "c-header";
  return "csv";
}

Message MessageOf(const ErrorRecord& record) {
  return {record.Number, cp1252::ToUtf8(record.Name), cp1252::ToUtf8(record.Text)};
}

std::string GuardSource(const CommandOptions& options) {
  const std::string& path = options.Output != "-" ? options.Output : options.File;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadAll(const std::string& path, std::string& text) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  char block[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0)
    text.append(block, n);
  const bool ok = std::ferror(in) == 0;
  if (in != stdin) std::fclose(in);
  return ok;
}

void ReportProblems(const std::vector<InputProblem>& problems, const std::string& input) {
  for (std::size_t i = 0; i < problems.size() && i < ProblemsShown; ++i) {
    const InputProblem& p = problems[i];
    Say((p.Line != 0 ? input + ":" + std::to_string(p.Line) + ": " : input + ": ") + p.What);
  }
  if (problems.size() > ProblemsShown) {
    Say("... and " + std::to_string(problems.size() - ProblemsShown) + " more problems");
  }
  Say("nothing was written");
}

}  // namespace

bool PathFits(const std::string& path) {
  if (RecordFile::PathForRecordManager(path)) return true;
  Say("path is longer than " + std::to_string(ErrorFile::MaxPathLength) + " characters: " + path);
  return false;
}

ExitStatus OpenFailure(const ErrorFile& file) {
  return file.LayoutRefused() ? ExitStatus::DataRefused : ExitStatus::RecordManagerFailure;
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
  for (bool more = file.First(); more; more = file.Next()) {
    const ErrorRecord record = file.Current();
    std::cout << record.Number << '\t' << cp1252::ToUtf8(record.Name) << '\n';
  }
  std::cout.flush();
  return file.AtEnd() ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}

ExitStatus ShowCommand(const CommandOptions& options) {
  const std::optional<std::int16_t> number = NumberArgument(options);
  if (!number || !PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  if (!file.Open(true)) return OpenFailure(file);
  if (!file.Read(*number)) return ExitStatus::RecordManagerFailure;
  const ErrorRecord record = file.Current();
  std::cout << cp1252::ToUtf8(record.Name) << '\n' << cp1252::ToUtf8(record.Text) << '\n';
  return ExitStatus::Done;
}

ExitStatus SetCommand(const CommandOptions& options) {
  std::string problem;
  ErrorRecord values;
  const std::optional<std::int16_t> number = CheckNumber(options.Number, problem);
  std::optional<std::string> name, text;
  if (number && options.Name) name = CheckName(*options.Name, problem);
  if (number && problem.empty() && options.Text) text = CheckText(*options.Text, problem);
  if (!problem.empty()) {
    Say(problem + "; nothing was written");
    return ExitStatus::DataRefused;
  }
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  if (!file.Open(false)) return OpenFailure(file);
  values.Number = *number;
  const bool written = file.WhileOvertaken([&] {
    const bool exists = file.Exists(*number);
    if (exists) {
      if (!file.Read(*number)) return false;
      const ErrorRecord stored = file.Current();
      values.Name = name ? *name : stored.Name;
      values.Text = text ? *text : stored.Text;
    } else {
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
  const bool deleted = file.WhileOvertaken([&] { return file.Read(*number) && file.Delete(); });
  return deleted ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}

ExitStatus ExportCommand(const CommandOptions& options) {
  const std::string format = FormatOf(options, options.Output);
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  if (!file.Open(true)) return OpenFailure(file);
  std::vector<Message> messages;
  for (bool more = file.First(); more; more = file.Next())
    messages.push_back(MessageOf(file.Current()));
  if (!file.AtEnd()) return ExitStatus::RecordManagerFailure;

  std::ostringstream text;
  if (format == "csv") {
    WriteCsv(text, messages);
  } else if (format == "json") {
    WriteJson(text, messages);
  } else {
    const CHeader header = MakeCHeader(messages, GuardSource(options));
    for (const std::string& renamed : header.Renamed)
      Say("renamed " + renamed);
    text << header.Text;
  }
  if (options.Output == "-") {
    std::cout << text.str();
    std::cout.flush();
    return std::cout ? ExitStatus::Done : ExitStatus::BadUsage;
  }
  std::ofstream out(options.Output, std::ios::binary | std::ios::trunc);
  out << text.str();
  out.close();
  if (!out) {
    Say("cannot write " + options.Output);
    return ExitStatus::BadUsage;
  }
  return ExitStatus::Done;
}

ExitStatus ImportCommand(const CommandOptions& options) {
  const std::string format = FormatOf(options, options.Input);
  // The parser has checked --format; an input named .h still guesses a C
  // header, which is only ever written.
  if (format != "csv" && format != "json") {
    Say("unknown input format " + format + " (csv or json)");
    return ExitStatus::BadUsage;
  }
  std::string input;
  if (!ReadAll(options.Input, input)) {
    Say("cannot read " + options.Input);
    return ExitStatus::BadUsage;
  }
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  const std::string inputName = options.Input == "-" ? "<stdin>" : options.Input;

  InputRows rows = format == "json" ? ReadJson(input) : ReadCsv(input);
  std::vector<InputProblem> problems = std::move(rows.Problems);
  std::vector<ErrorRecord> records;
  std::vector<std::size_t> lines;
  std::map<std::int16_t, std::size_t> firstLine;
  for (const InputRow& row : rows.Rows) {
    std::string problem;
    std::optional<ErrorRecord> values = CheckRow(row, problem);
    if (!values) {
      problems.push_back({row.Line, problem});
      continue;
    }
    const auto [seen, fresh] = firstLine.emplace(values->Number, row.Line);
    if (!fresh) {
      problems.push_back({row.Line, "number " + std::to_string(values->Number) +
                                        " is already on line " + std::to_string(seen->second)});
      continue;
    }
    records.push_back(std::move(*values));
    lines.push_back(row.Line);
  }

  ErrorFile file(options.File);
  if (!file.Open(false)) return OpenFailure(file);
  // One pass over the file's keys instead of a lookup per row.
  std::set<std::int16_t> stored;
  if (!file.Numbers(stored)) return ExitStatus::RecordManagerFailure;
  std::vector<bool> exists(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    exists[i] = stored.count(records[i].Number) != 0;
    if (exists[i] && !options.Replace) {
      problems.push_back({lines[i], "number " + std::to_string(records[i].Number) +
                                        " is already in the file (--replace overwrites)"});
    }
  }
  if (!problems.empty()) {
    std::stable_sort(problems.begin(), problems.end(),
                     [](const InputProblem& a, const InputProblem& b) { return a.Line < b.Line; });
    ReportProblems(problems, inputName);
    return ExitStatus::DataRefused;
  }

  // All or nothing: one transaction, given up at the first failure.
  if (!file.BeginTransaction()) return ExitStatus::RecordManagerFailure;
  ProgressBar progress("importing", records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const bool written = exists[i] ? file.Read(records[i].Number) && file.Update(records[i])
                                   : file.Insert(records[i]);
    if (!written) {
      file.AbortTransaction();
      Say("nothing was written");
      return ExitStatus::RecordManagerFailure;
    }
    progress.Update(i + 1);
  }
  if (!file.EndTransaction()) {
    file.AbortTransaction();
    return ExitStatus::RecordManagerFailure;
  }
  return ExitStatus::Done;
}
