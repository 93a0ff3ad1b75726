// The busy series as the editor lives through it: a Save while another
// program holds the file's write lock, tried five times five seconds apart
// and then reported, 25 seconds in all. What it costs is the processor time
// the editor takes meanwhile, while it keeps its windows painted: 20
// seconds of it, the report left out; one run.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/file_chooser.h"
#include "cannot_run.h"
#include "desktop.h"
#include "environment.h"
#include "error_records.h"
#include "recman/btrcall.h"
#include "tests/support/engine_file.h"

namespace bench {
namespace {

using testsupport::EngineFile;

void EditorBusySave(benchmark::State& state) {
  Desktop& desktop = Desktop::Get();
  if (!desktop.Running()) {
    CannotRun(state, "no Xvfb (scripts/install-deps)");
    return;
  }
  BenchFiles& files = Environment::Get().Files();
  // A file of its own: the editor ends by Abort, without closing it.
  const std::string file = files.PathOf("BUSY.ERR");
  std::filesystem::copy_file(files.EmptyFile(), file,
                             std::filesystem::copy_options::overwrite_existing);
  if (file.size() > FileChooser::MaxPathLength) {
    CannotRun(state, "the path of the benchmark files is longer than File Open takes");
    return;
  }
  for (auto _ : state) {
    // This process takes the write lock: a transaction with one insert.
    std::optional<EngineFile> holder;
    const auto hold = [&] {
      holder.emplace();
      RecordBytes record = RecordOf(1);
      auto length = static_cast<std::uint16_t>(record.size());
      std::array<std::uint8_t, 2> key{};
      return holder->Open(file) == BTR_SUCCESS &&
             EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION) == BTR_SUCCESS &&
             holder->Call(BTR_OP_INSERT, record, length, key) == BTR_SUCCESS;
    };
    const auto release = [&] {
      EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION);
      holder.reset();
    };
    const std::variant<double, std::string> cpu = desktop.BusySave(file, 7, hold, release);
    if (const auto* failure = std::get_if<std::string>(&cpu)) {
      state.SkipWithError(failure->c_str());
      break;
    }
    state.SetIterationTime(std::get<double>(cpu));
  }
}

BENCHMARK(EditorBusySave)->Iterations(1)->Repetitions(1)->UseManualTime();

}  // namespace
}  // namespace bench
