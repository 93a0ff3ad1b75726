// errfile diff: the records that differ between two files, one line per
// number in number order, each change followed by its changed fields; both
// files read under one snapshot. On a terminal the lines are coloured as
// git colours a diff; into a pipe or a file they never are.
#include <cstdlib>
#include <string_view>

#include "command_helpers.h"
#include "commands.h"
#include "errorfile/cp1252.h"
#include "errorfile/output.h"
#include "errorfile/record_comparison.h"
#include "errorfile/visible_text.h"
#include "say.h"

namespace {

struct Colours {
  const char* removed = "";
  const char* added = "";
  const char* changed = "";
  const char* end = "";
};

// For a person at a terminal who has not asked for none (NO_COLOR, or a
// terminal that cannot show any).
Colours ColoursFor(const Output& out) {
  const char* none = std::getenv("NO_COLOR");
  const char* terminal = std::getenv("TERM");
  if (!out.ToTerminal() || (none != nullptr && *none != '\0') ||
      (terminal != nullptr && std::string_view(terminal) == "dumb"))
    return {};
  return {"\x1b[31m", "\x1b[32m", "\x1b[33m", "\x1b[m"};
}

// Controls made visible, so that each field stays on its line and a record
// cannot steer the terminal.
std::string Shown(const std::string& bytes) {
  return Visible(cp1252::ToUtf8(bytes));
}

// The old value above the new one, so that they can be read letter by
// letter.
void AddField(std::string& lines, std::string_view field, const std::string& before,
              const std::string& after, const Colours& colours) {
  lines += "  ";
  lines += field;
  lines += ' ';
  lines += colours.removed;
  lines += '-' + Shown(before) + colours.end + '\n';
  lines += std::string(field.size() + 3, ' ');
  lines += colours.added;
  lines += '+' + Shown(after) + colours.end + '\n';
}

std::string LinesOf(const RecordDifference& difference, const Colours& colours) {
  const bool added = !difference.Before;
  const bool removed = !difference.After;
  const ErrorRecord& shown = removed ? *difference.Before : *difference.After;
  std::string lines = added ? colours.added : removed ? colours.removed : colours.changed;
  lines += added ? '+' : removed ? '-' : '~';
  lines += std::to_string(difference.Number) + ' ' + Shown(shown.Name) + colours.end + '\n';
  if (difference.NameChanged())
    AddField(lines, "name", difference.Before->Name, difference.After->Name, colours);
  if (difference.TextChanged())
    AddField(lines, "text", difference.Before->Text, difference.After->Text, colours);
  return lines;
}

}  // namespace

ExitStatus DiffCommand(const CommandOptions& options) {
  if (!PathFits(options.File) || !PathFits(options.Other)) return ExitStatus::Trouble;
  ToolFile before(options.File);
  ToolFile after(options.Other);
  if (!before.OpenAndSay(true) || !after.OpenAndSay(true)) return ExitStatus::Trouble;
  Output out("-", Say);
  const Colours colours = ColoursFor(out);
  bool differ = false;
  const std::int16_t read =
      CompareErrorFiles(before, after, [&](const RecordDifference& difference) {
        differ = true;
        out.Write(LinesOf(difference, colours));
        return !out.Failed();
      });
  if (!out.Finish() || read != BTR_SUCCESS) return ExitStatus::Trouble;
  return differ ? ExitStatus::Differ : ExitStatus::Done;
}
