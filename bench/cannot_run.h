// Ends a benchmark that cannot run, with its reason, before its timed loop.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// The loop is entered all the same, and runs no iteration: Google Benchmark
// counts a repetition that never entered it as one of no iterations, and
// aborts the whole run when that differs from the other repetitions. The
// benchmark returns right after.
inline void CannotRun(benchmark::State& state, const std::string& reason) {
  state.SkipWithError(reason.c_str());
  for (auto _ : state) {
  }
}

}  // namespace bench
