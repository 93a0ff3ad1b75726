// errfile export: every record, read under one snapshot and written as it
// is read, to standard output or to a file that is replaced only when the
// whole export is on the disk.
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "command_helpers.h"
#include "commands.h"
#include "output.h"
#include "record_stream.h"
#include "say.h"
#include "translation_source.h"

namespace {

std::string BaseName(const CommandOptions& options) {
  const std::string& path = options.Output != "-" ? options.Output : options.File;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The output would overwrite the file being read, or what is kept beside it.
bool WritesOverTheFile(const CommandOptions& options) {
  if (options.Output == "-" || !ErrorFile::IsTheFileOrBesideIt(options.Output, options.File))
    return false;
  Say("the output " + options.Output + " is the file being read (" + options.File +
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

}  // namespace

ExitStatus ExportCommand(const CommandOptions& options) {
  if (OutputIsAFolder(options) || !PathFits(options.File) || WritesOverTheFile(options))
    return ExitStatus::BadUsage;
  const Format* format = FormatOf(options, options.Output, true);
  if (format == nullptr || !SourceFitsFormat(options, *format)) return ExitStatus::BadUsage;
  const std::optional<char> separator = SeparatorOf(options, *format);
  if (!separator) return ExitStatus::BadUsage;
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
  }
  Output out(options.Output);
  if (!out.Open()) return ExitStatus::BadUsage;
  const std::unique_ptr<MessageWriter> writer = format->MakeWriter(
      {BaseName(options), out.ToTerminal(), [](const std::string& note) { Say(note); },
       sourceRecords ? sourceRecords->Source() : MessageSource(),
       *separator != '\0' ? *separator : WriterSettings().Separator});
  // One snapshot of the file and of the source.
  const ReadSnapshot snapshot(file);
  if (!snapshot.Begun()) return ExitStatus::RecordManagerFailure;
  RecordStream records(file);
  std::string piece;
  writer->Begin(piece);
  while (const std::optional<Message> record = records.Next()) {
    writer->Add(piece, *record);
    out.Write(piece);
    piece.clear();
    if (out.Failed()) break;
  }
  if (out.Failed()) return ExitStatus::BadUsage;
  // A file export left unfinished is removed; the old file stays.
  if (!records.Succeeded()) return ExitStatus::RecordManagerFailure;
  writer->End(piece);
  if (sourceRecords && !sourceRecords->Succeeded()) return ExitStatus::RecordManagerFailure;
  out.Write(piece);
  return out.Finish() ? ExitStatus::Done : ExitStatus::BadUsage;
}
