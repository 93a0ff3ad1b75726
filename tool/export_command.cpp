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

// Collects what the export writes until the end, where it is written only
// when no record was refused; a file is written under a temporary name as
// it goes, so only standard output needs the whole held back.
class Destination {
 public:
  Destination(const std::string& path, bool holdBack) : out_(path), holdBack_(holdBack) {}
  bool Open() { return out_.Open(); }
  std::string& Piece() { return piece_; }
  void Pass() {
    if (holdBack_) return;
    out_.Write(piece_);
    piece_.clear();
  }
  bool Failed() const { return out_.Failed(); }
  bool ToTerminal() const { return out_.ToTerminal(); }
  bool Finish() {
    out_.Write(piece_);
    piece_.clear();
    return out_.Finish();
  }

 private:
  Output out_;
  bool holdBack_;
  std::string piece_;
};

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

  const bool holdBack = options.Output == "-" && MayRefuse(*format, settings);
  Destination out(options.Output, holdBack);
  std::unique_ptr<Destination> header;
  if (!companionPath.empty()) header = std::make_unique<Destination>(companionPath, false);
  if (!out.Open() || (header && !header->Open())) return ExitStatus::BadUsage;
  settings.Visible = out.ToTerminal();
  const std::unique_ptr<MessageWriter> writer = format->MakeWriter(settings);
  const std::unique_ptr<MessageWriter> headerWriter =
      header ? format->MakeCompanionWriter(settings) : nullptr;

  // One snapshot of the file and of the source.
  const ReadSnapshot snapshot(file);
  if (!snapshot.Begun()) return ExitStatus::RecordManagerFailure;
  RecordStream records(file);
  std::vector<std::string> refused;
  writer->Begin(out.Piece());
  if (header) headerWriter->Begin(header->Piece());
  while (const std::optional<Message> message = records.Next()) {
    if (std::optional<std::string> problem = RecordProblem(*format, settings, *message)) {
      refused.push_back(std::move(*problem));
      continue;
    }
    // Once a record is refused nothing is written; the pass goes on to
    // name every other.
    if (!refused.empty()) continue;
    writer->Add(out.Piece(), *message);
    out.Pass();
    if (header) {
      headerWriter->Add(header->Piece(), *message);
      header->Pass();
    }
    if (out.Failed() || (header && header->Failed())) break;
  }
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
  writer->End(out.Piece());
  if (header) headerWriter->End(header->Piece());
  if (sourceRecords && !sourceRecords->Succeeded()) return ExitStatus::RecordManagerFailure;
  for (const std::string& note : notes)
    Say(note);
  // Each is complete on the disk before it takes the old one's place.
  if (header && !header->Finish()) return ExitStatus::BadUsage;
  return out.Finish() ? ExitStatus::Done : ExitStatus::BadUsage;
}
