// The console report, plus what the summary needs: the median of each
// benchmark over its repetitions, each ratio of ours to its anchor, and
// every benchmark that could not run, with its reason.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // No colours: the table goes to a file.
  SummaryReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override;

  // "median NAME SECONDS" per benchmark, then "ratio NAME VALUE" per ratio
  // whose two sides were measured, "figure NAME SECONDS" per figure of a
  // fixed goal, "floor NAME MILLISECONDS" per floor, the goals missed, and
  // one "failed NAME: REASON" per benchmark that could not run. In a whole
  // run, a ratio, figure or floor left unmeasured is a failure too (a
  // filtered run leaves some out on purpose). Answers whether nothing
  // failed.
  bool PrintSummary(std::ostream& out, bool wholeRun) const;

 private:
  // Per benchmark (name and arguments), one value per repetition.
  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, std::map<std::string, std::vector<double>>> counters_;
  // Per benchmark that stopped with an error, its first reason.
  std::map<std::string, std::string> failures_;
};

}  // namespace bench
