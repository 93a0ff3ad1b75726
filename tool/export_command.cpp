// errfile export: every record, read under one snapshot and written as it
// is read, to standard output or to a file that is replaced only when the
// whole export is on the disk; a format of two files writes both so.
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "command_helpers.h"
#include "commands.h"
#include "errorfile/record_export.h"
#include "errorfile/record_stream.h"
#include "say.h"
#include "translation_source.h"

namespace {

std::string BaseName(const CommandOptions& options) {
  const std::string& path = options.Output != "-" ? options.Output : options.File;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The output would overwrite the file being read, or what is kept beside it.
bool WritesOverTheFile(const std::string& output, const CommandOptions& options) {
  if (output == "-" || !ErrorFile::IsTheFileOrBesideIt(output, options.File)) return false;
  Say("the output " + output + " is the file being read (" + options.File +
      ") or kept beside it; nothing was written");
  return true;
}

// A folder is no output, whether it is there or the name ends in a slash.
bool OutputIsAFolder(const CommandOptions& options) {
  std::error_code error;
  if (options.Output == "-" ||
      (!options.Output.ends_with('/') && !std::filesystem::is_directory(options.Output, error)))
    return false;
  Say("cannot write " + options.Output + ": the output is a folder; name a file in it");
  return true;
}

// Where a format of two files puts its second, said and empty when there
// is no such place.
std::string CompanionOf(const Format& format, const CommandOptions& options) {
  const std::string name(format.Name);
  if (options.Output == "-") {
    Say(name + " writes two files, a source and its header beside it: name the source with -o");
    return {};
  }
  const std::string companion = CompanionPath(options.Output, format.CompanionExtension);
  if (companion == options.Output || SameFile(companion, options.Output)) {
    Say("-o " + options.Output + " would be both the " + name + " output and its header; name it " +
        CompanionPath(options.Output, format.Extensions.front()));
    return {};
  }
  return companion;
}

}  // namespace

ExitStatus ExportCommand(const CommandOptions& options) {
  // The output's own dangers before its extension is asked about.
  if (OutputIsAFolder(options) || !PathFits(options.File) ||
      WritesOverTheFile(options.Output, options))
    return ExitStatus::BadUsage;
  const Format* format = FormatOf(options, options.Output, true);
  if (format == nullptr || !SourceFitsFormat(options, *format)) return ExitStatus::BadUsage;
  const std::optional<char> separator = SeparatorOf(options, *format);
  if (!separator) return ExitStatus::BadUsage;
  // Said once the export is written; a refused one changed no name.
  std::vector<std::string> notes;
  WriterSettings settings{
      .BaseName = BaseName(options),
      .Note = [&notes](const std::string& note) { notes.push_back(note); },
      .Prefix = options.Prefix,
      .Offset = options.Offset,
      .Separator = *separator != '\0' ? *separator : WriterSettings().Separator};
  if (const std::optional<std::string> problem = SettingsProblem(*format, settings)) {
    Say(*problem);
    return ExitStatus::BadUsage;
  }
  std::string companionPath;
  if (format->WritesTwoFiles()) {
    companionPath = CompanionOf(*format, options);
    if (companionPath.empty()) return ExitStatus::BadUsage;
  }
  if (!companionPath.empty() && WritesOverTheFile(companionPath, options))
    return ExitStatus::BadUsage;
  ToolFile file(options.File);
  if (!file.OpenAndSay(true)) return OpenFailure(file);
  // The records translated from, read beside the file's own.
  std::unique_ptr<ToolFile> source;
  std::unique_ptr<RecordStream> sourceRecords;
  if (!options.Source.empty()) {
    if (!PathFits(options.Source)) return ExitStatus::BadUsage;
    source = std::make_unique<ToolFile>(options.Source);
    if (!source->OpenAndSay(true)) return OpenFailure(*source);
    sourceRecords = std::make_unique<RecordStream>(*source);
    settings.Source = sourceRecords->Source();
  }

  // Standard output cannot be taken back: held until no record is refused.
  const bool holdBack = options.Output == "-" && MayRefuse(*format, settings);
  ExportOutput out(options.Output, Say, holdBack);
  std::unique_ptr<ExportOutput> header;
  if (!companionPath.empty()) header = std::make_unique<ExportOutput>(companionPath, Say, false);
  if (!out.Open() || (header && !header->Open())) return ExitStatus::BadUsage;
  settings.Visible = out.ToTerminal();

  // One snapshot of the file and of the source.
  const ReadSnapshot snapshot(file);
  if (!snapshot.Begun()) return ExitStatus::RecordManagerFailure;
  RecordStream records(file);
  const std::vector<std::string> refused =
      WriteExport(*format, settings, records.Source(), out, header.get());
  if (out.Failed() || (header && header->Failed())) return ExitStatus::BadUsage;
  // A file export left unfinished is removed; the old file stays.
  if (!records.Succeeded()) return ExitStatus::RecordManagerFailure;
  if (!refused.empty()) {
    for (const std::string& problem : refused)
      Say(problem);
    Say(format->TakesOffset ? "nothing was written (--offset N adds N to every number)"
                            : "nothing was written");
    return ExitStatus::DataRefused;
  }
  if (sourceRecords && !sourceRecords->Succeeded()) return ExitStatus::RecordManagerFailure;
  for (const std::string& note : notes)
    Say(note);
  // Each is complete on the disk before it takes the old one's place.
  if (header && !header->Finish()) return ExitStatus::BadUsage;
  return out.Finish() ? ExitStatus::Done : ExitStatus::BadUsage;
}
