// errfile export: every record, read under one snapshot and written as it
// is read, to standard output or to a file that is replaced only when the
// whole export is on the disk.
#include <memory>

#include "command_helpers.h"
#include "commands.h"
#include "output.h"
#include "say.h"
#include "tool/c_header.h"
#include "tool/csv_format.h"
#include "tool/error_file.h"
#include "tool/json_format.h"
#include "tool/record_rules.h"

namespace {

std::string GuardSource(const CommandOptions& options) {
  const std::string& path = options.Output != "-" ? options.Output : options.File;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::unique_ptr<MessageWriter> WriterFor(const std::string& format, const CommandOptions& options,
                                         bool toTerminal) {
  if (format == "json") return std::make_unique<JsonWriter>();
  if (format == "c-header") {
    return std::make_unique<CHeaderWriter>(
        GuardSource(options), [](const std::string& renamed) { Say("renamed " + renamed); });
  }
  return std::make_unique<CsvWriter>(toTerminal);
}

// The output would overwrite the file being read, or its write-ahead log.
bool WritesOverTheFile(const CommandOptions& options) {
  if (options.Output == "-") return false;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    if (SameFile(options.Output, options.File + suffix)) {
      Say("the output " + options.Output + " is the file being read (" + options.File + suffix +
          "); nothing was written");
      return true;
    }
  }
  return false;
}

}  // namespace

ExitStatus ExportCommand(const CommandOptions& options) {
  const std::string format = FormatOf(options, options.Output);
  if (!PathFits(options.File) || WritesOverTheFile(options)) return ExitStatus::BadUsage;
  ErrorFile file(options.File);
  if (!file.Open(true)) return OpenFailure(file);
  Output out(options.Output);
  if (!out.Open()) return ExitStatus::BadUsage;
  const std::unique_ptr<MessageWriter> writer = WriterFor(format, options, out.ToTerminal());
  if (!file.BeginReadTransaction()) return ExitStatus::RecordManagerFailure;
  std::string piece;
  writer->Begin(piece);
  bool more = file.First();
  for (; more && !out.Failed(); more = file.Next()) {
    writer->Add(piece, MessageOf(file.Current()));
    out.Write(piece);
    piece.clear();
  }
  const bool read = !more && file.AtEnd();
  file.EndTransaction();
  if (out.Failed()) return ExitStatus::BadUsage;
  // A file export left unfinished is removed; the old file stays.
  if (!read) return ExitStatus::RecordManagerFailure;
  writer->End(piece);
  out.Write(piece);
  return out.Finish() ? ExitStatus::Done : ExitStatus::BadUsage;
}
