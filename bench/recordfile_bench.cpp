// A fresh insert as errfile makes one, through the record file layer: the
// closed file opened by RecordFile (its statistics read and the layout
// checked), one record inserted, the file closed; against raw SQLite's
// open, insert and close (RawInsertFresh).
#include <benchmark/benchmark.h>

#include "cannot_run.h"
#include "environment.h"
#include "error_records.h"
#include "errorfile/error_file.h"
#include "file_state.h"
#include "status/status_handler.h"

namespace bench {
namespace {

void RecordFileInsertFresh(benchmark::State& state) {
  const std::string& path = Environment::Get().Files().Writes();
  if (!ClosedFile(path)) {
    CannotRun(state, "the write file was left open by an earlier benchmark");
    return;
  }
  StatusHandler handler(nullptr);
  std::int16_t number = 0;
  for (auto _ : state) {
    ErrorFile file(path, handler);
    const auto n = number++;
    if (!file.Open(false) || !file.Insert({n, NameOf(n), TextOf(n)}) || !file.Close()) {
      state.SkipWithError("open, insert or close failed");
      break;
    }
  }
  if (!Environment::Get().Files().FreeAgain(number)) state.SkipWithError("delete failed");
}

BENCHMARK(RecordFileInsertFresh)->Iterations(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
