// The console report, plus what the summary needs: the median of each
// benchmark over its repetitions, and each ratio of ours to its anchor.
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
  // whose two sides were measured, then the goals missed.
  void PrintSummary(std::ostream& out) const;

 private:
  // Per benchmark (name and arguments), one value per repetition.
  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, std::map<std::string, std::vector<double>>> counters_;
};

}  // namespace bench
