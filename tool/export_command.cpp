// errfile export: every record, read under one snapshot and written as it
// is read, to standard output or to a file that is replaced only when the
// whole export is on the disk.
#include <memory>

#include "command_helpers.h"
#include "commands.h"
#include "errorfile/output.h"
#include "errorfile/record_export.h"
#include "say.h"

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

}  // namespace

ExitStatus ExportCommand(const CommandOptions& options) {
  const Format* format = FormatOf(options, options.Output, true);
  if (format == nullptr) return ExitStatus::BadUsage;
  if (!PathFits(options.File) || WritesOverTheFile(options)) return ExitStatus::BadUsage;
  ToolFile file(options.File);
  if (!file.OpenAndSay(true)) return OpenFailure(file);
  Output out(options.Output, Say);
  if (!out.Open()) return ExitStatus::BadUsage;
  const std::unique_ptr<MessageWriter> writer = format->MakeWriter(
      {BaseName(options), out.ToTerminal(), [](const std::string& note) { Say(note); }});
  const std::int16_t read = ExportRecords(file, *writer, out);
  if (out.Failed()) return ExitStatus::BadUsage;
  // A file export left unfinished is removed; the old file stays.
  if (read != BTR_SUCCESS) return ExitStatus::RecordManagerFailure;
  return out.Finish() ? ExitStatus::Done : ExitStatus::BadUsage;
}
