/*
 * Checks that a translation source suits the chosen format, and loads the source's names into a
 * map keyed by record number.
 */
#include "translation_source.h"

#include "command_helpers.h"
#include "errorfile/record_rules.h"
#include "say.h"

bool SourceFitsFormat(const CommandOptions& options, const Format& format) {
  // An empty Source counts as not given, so it goes with any format.
  if (options.Source.empty() || format.TakesSource) return true;
  std::string takers;
  for (const Format& f : Formats()) {
    if (f.TakesSource) takers += (takers.empty() ? "" : ", ") + std::string(f.Name);
  }
  Say("--source goes with the format of a translation (" + takers + "), not " +
      std::string(format.Name));
  return false;
}

ExitStatus ReadSourceNames(const std::string& path, std::map<std::int16_t, std::string>& names) {
  if (!PathFits(path)) return ExitStatus::BadUsage;
  ToolFile file(path);
  if (!file.OpenAndSay(true)) return OpenFailure(file);
  const std::int16_t read = file.ForEachRecord([&](const ErrorRecord& record) {
    // emplace leaves a number already in the map as it is; when the read fails partway, names
    // added before then stay.
    names.emplace(record.Number, MessageOf(record).Name);
    return true;
  });
  return read == BTR_SUCCESS ? ExitStatus::Done : ExitStatus::RecordManagerFailure;
}
