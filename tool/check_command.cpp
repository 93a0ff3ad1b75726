// errfile check: the file opens and has the editor's layout, then the
// core's check walks its records and its storage, each finding on a line
// of its own as it is found.
#include "command_helpers.h"
#include "commands.h"
#include "errorfile/file_check.h"
#include "errorfile/output.h"
#include "errorfile/visible_text.h"
#include "say.h"

ExitStatus CheckCommand(const CommandOptions& options) {
  if (!PathFits(options.File)) return ExitStatus::BadUsage;
  ToolFile file(options.File);
  // Another layout is refused on open, with what makes it another.
  if (!file.OpenAndSay(true)) return OpenFailure(file);
  Output out("-", Say);
  const CheckSummary summary = CheckErrorFile(file, [&](const CheckFinding& finding) {
    out.Write(Visible(finding.Where) + ": " + finding.What + "\n");
    return !out.Failed();
  });
  const std::size_t records = summary.Records;
  const std::size_t problems = summary.Findings;
  out.Write(std::to_string(records) + (records == 1 ? " record, " : " records, ") +
            std::to_string(problems) + (problems == 1 ? " problem" : " problems") + "\n");
  if (!out.Finish()) return ExitStatus::BadUsage;
  return problems == 0 ? ExitStatus::Done : ExitStatus::DataRefused;
}
