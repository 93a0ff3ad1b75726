/*
 * Collects times and counters while the benchmarks run, then judges their medians against fixed
 * goals. ReportRuns files each repetition under the benchmark's name and arguments, and
 * PrintSummary looks the same keys up from the tables of ratios, limits and floors. The names in
 * those tables must therefore match the registered benchmarks exactly, or the entry is listed as
 * not measured. PrintSummary is meant to be called after the last ReportRuns, as it sees just what
 * has been collected by then.
 */
#include "summary_reporter.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace bench {
namespace {

// One quotient, ours divided by anchor, where lower is better and goal is the highest value that
// still passes. With a counter named, both sides are read from that counter instead of the time.
struct Ratio {
  const char* name;
  const char* ours;
  const char* anchor;
  double goal;
  const char* counter = nullptr;  // none: the time
};

// A goal of 1.05 lets ours take 5 % longer than its anchor, while 0.70 demands that it take at
// least 30 % less. A benchmark may be ours in one row and the anchor in another, as ErrfileImport
// is. Names with arguments carry them after a slash.
constexpr Ratio Ratios[] = {
    {"equal", "EngineEqual/65536", "RawEqual/65536", 1.05},
    {"keyonly", "EngineKeyOnly/65536", "RawKeyOnly/65536", 1.10},
    {"next", "EngineNext/65536", "RawNext/65536", 1.10},
    {"prev", "EnginePrevious/65536", "RawPrevious/65536", 1.10},
    {"first", "EngineFirst/65536", "RawFirst/65536", 1.10},
    {"insert", "EngineInsert", "RawInsert", 1.05},
    {"update", "EngineUpdate", "RawUpdate", 1.05},
    {"insert_session", "EngineInsert", "SyncWrite", 1.50},
    {"insert_fresh", "EngineInsertFresh", "SyncWrite", 2.00},
    // The open and close that insert_fresh holds, which raw SQLite pays too.
    {"insert_fresh_raw", "EngineInsertFresh", "RawInsertFresh", 1.25},
    {"insert_first", "EngineInsertFirst", "SyncWrite", 2.00},
    {"recordfile", "RecordFileEqual/65536", "EngineEqual/65536", 1.03},
    {"scale_equal", "EngineEqual/65536", "EngineEqual/1024", 1.25},
    {"startup", "EditorStartup", "QtAnchorStartup", 1.10},
    {"rss_open", "EditorOpen", "QtAnchorOpen", 1.15, "image_peak_kib"},
    {"load_qt", "WindowLoad", "WindowLoadQt", 0.70},
    {"next_qt", "WindowNext", "WindowNextQt", 0.70},
    {"save", "WindowSave", "WindowSaveCalls", 1.30},
    {"import", "ErrfileImport", "ShellImport", 1.00},
    {"import_json", "ErrfileImportJson", "ErrfileImport", 1.30},
    {"import_window", "WindowImport", "ErrfileImport", 1.20},
    {"list", "ErrfileList", "ShellListAnchor", 1.10},
    {"export", "ErrfileExport", "ShellExportAnchor", 1.10},
    // What people wait for: whole commands, against small programs of
    // their own that do the same through SQLite or stock Qt.
    {"set_process", "ErrfileSetProcess", "SetAnchorProcess", 1.05},
    {"show_process", "ErrfileShowProcess", "ShowAnchorProcess", 1.20},
    {"list_c", "ErrfileList", "ListAnchorC", 1.80},
    {"save_with_list", "WindowSaveWithList", "WindowSave", 1.50},
    {"list_window_qt", "WindowListOpen", "WindowListQt", 1.10},
    {"rss_list_window", "EditorListPeak", "QtListPeak", 1.10, "image_peak_kib"},
    {"insert_fresh_recordfile", "RecordFileInsertFresh", "RawInsertFresh", 1.00},
};

// A figure with a goal of its own rather than a peer's; none (0) where its
// ratio is the goal.
struct Limit {
  const char* name;
  const char* benchmark;
  double goalSeconds;
};

// The name import_window is also in Ratios, so when WindowImport does not run, it is listed twice
// as not measured.
constexpr Limit Limits[] = {
    {"list_window", "WindowList", 0.3},
    {"import_window", "WindowImport", 0},
    // Processor time over 20 seconds of waiting: 1 % of one core.
    {"busy_cpu", "EditorBusySave", 0.2},
};

// What no program does the same in less time on this machine: shown beside
// the figures, with no goal of their own.
struct Floor {
  const char* name;
  const char* benchmark;
};

constexpr Floor Floors[] = {
    {"fresh_write", "FloorFreshWrite"},
    {"process", "FloorProcess"},
};

// Takes its own copy, so sorting leaves the caller's values in their order. An even count gives
// the mean of the middle two: 1, 2, 4 and 9 give 3.
std::optional<double> Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The pattern must take exactly one double; snprintf cuts the text at 63 characters.
std::string Format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // With repetitions the library also reports aggregates such as mean and deviation, which would
    // distort the medians if they were counted as measurements.
    if (run.run_type != Run::RT_Iteration) continue;
    // Built from these two parts because the library's full name also carries suffixes for
    // iterations or real time, which the tables leave out.
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    if (run.error_occurred) {
      // try_emplace keeps the first reason when several repetitions fail. The failed run adds
      // neither time nor counters.
      failures_.try_emplace(name, run.error_message);
      continue;
    }
    // The adjusted time is per iteration in the run's own unit, and the multiplier is units per
    // second: 250 microseconds divided by 1,000,000 give 0.00025 s.
    seconds_[name].push_back(run.GetAdjustedRealTime() /
                             benchmark::GetTimeUnitMultiplier(run.time_unit));
    for (const auto& [counter, value] : run.counters)
      counters_[name][counter].push_back(value.value);
  }
}

bool SummaryReporter::PrintSummary(std::ostream& out, bool wholeRun) const {
  // An entry is created only together with its first value, so the median exists and can be
  // dereferenced.
  for (const auto& [name, values] : seconds_)
    out << "median " << name << ' ' << Format("%.9f", *Median(values)) << " s over "
        << values.size() << " runs\n";
  // Looks up one median, of the time when counter is null and of that counter otherwise. It uses
  // find, since a missing entry has to come back as empty and the maps are const here.
  const auto value = [this](const char* name, const char* counter) -> std::optional<double> {
    if (counter == nullptr) {
      const auto found = seconds_.find(name);
      return found == seconds_.end() ? std::nullopt : Median(found->second);
    }
    const auto found = counters_.find(name);
    if (found == counters_.end()) return std::nullopt;
    const auto values = found->second.find(counter);
    return values == found->second.end() ? std::nullopt : Median(values->second);
  };
  std::string missed;
  std::string unmeasured;
  for (const Ratio& ratio : Ratios) {
    const std::optional<double> ours = value(ratio.ours, ratio.counter);
    const std::optional<double> anchor = value(ratio.anchor, ratio.counter);
    // An anchor of zero cannot be divided by, so it counts as unmeasured.
    if (!ours || !anchor || *anchor <= 0) {
      unmeasured += std::string(" ") + ratio.name;
      continue;
    }
    // The rounding decides: against a goal of 1.05, a quotient of 1.054 is shown as 1.05 and
    // passes, while 1.056 becomes 1.06 and misses.
    const std::string shown = Format("%.2f", *ours / *anchor);
    out << "ratio " << ratio.name << ' ' << shown << '\n';
    // Judged as shown, to two decimals.
    if (std::stod(shown) > ratio.goal)
      missed += std::string(" ") + ratio.name + " (goal " + Format("%.2f", ratio.goal) + ")";
  }
  for (const Limit& limit : Limits) {
    const std::optional<double> seconds = value(limit.benchmark, nullptr);
    if (!seconds) {
      unmeasured += std::string(" ") + limit.name;
      continue;
    }
    // Judged after rounding as well, here to milliseconds: 0.3004 s passes a goal of 0.3.
    const std::string shown = Format("%.3f", *seconds);
    out << "figure " << limit.name << ' ' << shown << " s\n";
    if (limit.goalSeconds > 0 && std::stod(shown) > limit.goalSeconds)
      missed +=
          std::string(" ") + limit.name + " (goal " + Format("%.3f", limit.goalSeconds) + " s)";
  }
  // Floors cannot miss a goal, but one without a measurement still makes a whole run fail.
  for (const Floor& floor : Floors) {
    const std::optional<double> seconds = value(floor.benchmark, nullptr);
    if (!seconds) {
      unmeasured += std::string(" ") + floor.name;
      continue;
    }
    out << "floor " << floor.name << ' ' << Format("%.3f", *seconds * 1000) << " ms\n";
  }
  // Not a ratio: export's own peak, against a fixed goal.
  constexpr double ExportRssGoalMiB = 20;
  if (const std::optional<double> rss = value("ErrfileExport", "peak_rss_kib")) {
    const std::string shown = Format("%.1f", *rss / 1024);
    out << "rss_export " << shown << " MiB\n";
    // Unlike the tables, reaching the goal already misses it: 20,470 KiB is shown as 20.0 MiB and
    // is reported.
    if (std::stod(shown) >= ExportRssGoalMiB)
      missed += " rss_export (goal " + Format("%.0f", ExportRssGoalMiB) + " MiB)";
  } else {
    unmeasured += " rss_export";
  }
  out << "goals missed:" << (missed.empty() ? " none" : missed) << '\n';
  for (const auto& [name, reason] : failures_)
    out << "failed " << name << ": " << reason << '\n';
  if (!unmeasured.empty()) out << "not measured:" << unmeasured << '\n';
  // Missed goals are printed but do not change the answer; failures do, and so do unmeasured
  // entries in a whole run.
  return failures_.empty() && (unmeasured.empty() || !wholeRun);
}

}  // namespace bench
