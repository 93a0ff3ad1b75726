// The errfile commands. Each reads and writes through the record file
// layer, reports record-manager failures on standard error, and answers the
// exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exit_status.h"

struct CommandOptions {
  std::string File;
  std::string Number;
  std::optional<std::string> Name;
  std::optional<std::string> Text;
  std::string Input;                   // import: a path, or "-" for standard input
  std::string Output = "-";            // export: a path, or "-" for standard output
  std::string Format;                  // empty: from the other file's extension; csv for "-"
  std::string Separator;               // CSV: one of , ; | : or "tab"; empty: the format's own
  std::optional<std::string> Prefix;   // export: before every name in C
  std::optional<std::int32_t> Offset;  // export: added to every number
  bool Replace = false;
  bool DryRun = false;                // import: everything checked, nothing written
  std::string Source;                 // export and import: the file a translation is made from
  std::string Against;                // lint: the file that FILE translates
  bool Mirror = false;                // import: FILE ends up holding exactly INPUT's records
  std::string Other;                  // diff: B, compared with FILE (A)
  std::string Base;                   // merge: the common ancestor; FILE is OURS
  std::string Theirs;                 // merge: the other side
  std::optional<std::string> Merged;  // merge -o: the result there instead of in OURS
};

ExitStatus NewCommand(const CommandOptions& options);
ExitStatus ListCommand(const CommandOptions& options);
ExitStatus ShowCommand(const CommandOptions& options);
ExitStatus SetCommand(const CommandOptions& options);
ExitStatus DeleteCommand(const CommandOptions& options);
ExitStatus ExportCommand(const CommandOptions& options);
ExitStatus ImportCommand(const CommandOptions& options);
ExitStatus CheckCommand(const CommandOptions& options);
ExitStatus LintCommand(const CommandOptions& options);
ExitStatus DiffCommand(const CommandOptions& options);
ExitStatus MergeCommand(const CommandOptions& options);
