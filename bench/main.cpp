// The benchmark program: a QApplication on the offscreen platform (the
// window benchmarks need one), Google Benchmark's run, then the summary.
// The files go to $VELLUMCRAFT_BENCH_DIR, or the temporary folder. Exits
// with 1 when a benchmark could not run, or, in a run of them all, when a
// ratio went unmeasured.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "environment.h"
#include "recfile/allocation.h"
#include "recman/seam.h"
#include "summary_reporter.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* folder = std::getenv("VELLUMCRAFT_BENCH_DIR");
  const std::filesystem::path base =
      folder != nullptr && *folder != '\0' ? folder : std::filesystem::temp_directory_path();

  InitializeRecordFileLayer();
  InstallRecordManager(RecmanRecordManager());
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  const std::string filter = benchmark::GetBenchmarkFilter();
  const bool wholeRun = filter.empty() || filter == "." || filter == "all";
  bool measured = false;
  {
    bench::Environment environment(base);
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    measured = reporter.PrintSummary(std::cout, wholeRun);
  }
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
