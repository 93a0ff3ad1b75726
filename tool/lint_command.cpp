// errfile lint: the core's lint of the file's records, and with --against
// the comparison with the file it translates, both files read in number
// order side by side under one snapshot. Findings come one a line,
// ordered by the first number each names, then the count.
#include <algorithm>
#include <memory>

#include "command_helpers.h"
#include "commands.h"
#include "errorfile/catalogue_lint.h"
#include "errorfile/output.h"
#include "errorfile/record_stream.h"
#include "say.h"

namespace {

// Joins the numbers for the start of a finding's line, e.g. "7, 12".
std::string Numbers(const std::vector<std::int16_t>& numbers) {
  std::string text;
  for (const std::int16_t number : numbers)
    text += (text.empty() ? "" : ", ") + std::to_string(number);
  return text;
}

}  // namespace

// Exit status: Done without findings, DataRefused with at least one, so a script can tell them
// apart from a failed read or write.
ExitStatus LintCommand(const CommandOptions& options) {
  const bool against = !options.Against.empty();
  if (!PathFits(options.File) || (against && !PathFits(options.Against)))
    return ExitStatus::BadUsage;
  ToolFile file(options.File);
  if (!file.OpenAndSay(true)) return OpenFailure(file);
  std::unique_ptr<ToolFile> base;
  if (against) {
    base = std::make_unique<ToolFile>(options.Against);
    if (!base->OpenAndSay(true)) return OpenFailure(*base);
  }

  const ReadSnapshot snapshot(file);
  if (!snapshot.Begun()) return ExitStatus::RecordManagerFailure;
  CatalogueLint lint;
  std::size_t records = 0;
  RecordStream stream(file);
  // Hands on each record while linting and counting it, so one pass over the file serves both the
  // lint and the comparison. Only records pulled through here are counted.
  const MessageSource each = [&]() -> std::optional<Message> {
    std::optional<Message> record = stream.Next();
    if (record) {
      lint.Add(*record);
      ++records;
    }
    return record;
  };
  std::vector<LintFinding> findings;
  if (base) {
    RecordStream baseStream(*base);
    findings = CompareTranslation(baseStream.Source(), each);
    // An empty record ends the stream after a failure as well as at the end of the file; Succeeded
    // tells the two apart, and findings from a partial read are dropped.
    if (!baseStream.Succeeded()) return ExitStatus::RecordManagerFailure;
  } else {
    // Without a base nothing else pulls the records, so the loop runs for the side effects of
    // each.
    while (each()) {
    }
  }
  if (!stream.Succeeded()) return ExitStatus::RecordManagerFailure;
  std::vector<LintFinding> own = lint.Findings();
  // The lint's own findings go in front, and the stable sort keeps them there on a tie: for number
  // 5, the lint's finding precedes the comparison's.
  findings.insert(findings.begin(), own.begin(), own.end());
  std::stable_sort(findings.begin(), findings.end(),
                   [](const LintFinding& a, const LintFinding& b) {
                     // Needs at least one number in every finding, as front() of an empty vector
                     // is undefined.
                     return a.Numbers.front() < b.Numbers.front();
                   });

  Output out("-", Say);
  for (const LintFinding& finding : findings) {
    out.Write(Numbers(finding.Numbers) + ": " + finding.What + "\n");
    if (out.Failed()) break;
  }
  out.Write(std::to_string(records) + (records == 1 ? " record, " : " records, ") +
            std::to_string(findings.size()) + (findings.size() == 1 ? " finding" : " findings") +
            "\n");
  // Output that could not be written outranks the findings: the status is then BadUsage even if
  // there are some.
  if (!out.Finish()) return ExitStatus::BadUsage;
  return findings.empty() ? ExitStatus::Done : ExitStatus::DataRefused;
}
