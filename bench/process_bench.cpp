// Whole programs: the editor started on a virtual display until its window
// is mapped and, asked to close it, it has exited, against the plain Qt
// program of the same window; errfile's bulk import against raw SQLite
// doing the same inserts. Wall time from the spawn to the exit and the
// peak resident size, one run per repetition, so medians come out of the
// repetitions.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine_calls.h"
#include "environment.h"
#include "timed_child.h"
#include "x_server.h"

namespace bench {
namespace {

using namespace std::chrono_literals;

class Desktop {
 public:
  Desktop() : home_(Environment::Get().Files().PathOf("home")) {
    std::filesystem::create_directories(home_);
    chmod(home_.c_str(), 0700);
    // The first start of each fills the caches of the file system and of
    // fontconfig; the runs measured come after.
    Start(VELLUMCRAFT_EDITOR);
    Start(VELLUMCRAFT_QT_ANCHOR);
  }

  bool Running() const { return server_.Running(); }

  // Spawns program, waits for its window, asks the window to close and
  // waits for the exit. None when any step fails.
  std::optional<ChildResult> Start(const std::string& program) {
    const std::vector<std::string> env{
        "PATH=/usr/bin:/bin",        "HOME=" + home_,       "XDG_RUNTIME_DIR=" + home_,
        "DISPLAY=" + server_.Name(), "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8",
    };
    TimedChild child({program}, env, home_);
    if (!child.Started()) return std::nullopt;
    const std::optional<unsigned long> window = server_.WaitForMap(child.Pid(), 30s);
    if (!window) return std::nullopt;
    server_.RequestClose(*window);
    std::optional<ChildResult> result = child.Wait(30s);
    if (!result || result->exitStatus != 0) return std::nullopt;
    return result;
  }

 private:
  XServer server_;
  std::string home_;
};

Desktop& TheDesktop() {
  return Environment::Get().Keep<Desktop>("desktop", [] { return std::make_shared<Desktop>(); });
}

void StartAndClose(benchmark::State& state, const std::string& program) {
  Desktop& desktop = TheDesktop();
  if (!desktop.Running()) {
    state.SkipWithError("no Xvfb (scripts/install-deps)");
    return;
  }
  for (auto _ : state) {
    const std::optional<ChildResult> run = desktop.Start(program);
    if (!run) {
      state.SkipWithError("the program did not show its window and exit");
      break;
    }
    state.SetIterationTime(run->seconds);
    state.counters["peak_rss_kib"] = static_cast<double>(run->peakResidentKiB);
  }
}

void EditorStartup(benchmark::State& state) {
  StartAndClose(state, VELLUMCRAFT_EDITOR);
}

void QtAnchorStartup(benchmark::State& state) {
  StartAndClose(state, VELLUMCRAFT_QT_ANCHOR);
}

// Imports into a fresh copy of the empty file; the copy is not timed.
void Import(benchmark::State& state, const std::vector<std::string>& argv) {
  BenchFiles& files = Environment::Get().Files();
  const std::string target = files.PathOf("IMPORT.ERR");
  const std::string log = files.PathOf("import.log");
  for (auto _ : state) {
    std::filesystem::copy_file(files.EmptyFile(), target,
                               std::filesystem::copy_options::overwrite_existing);
    TimedChild child(argv, {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"}, files.Folder().string(), log);
    const std::optional<ChildResult> run = child.Wait(600s);
    if (!run || run->exitStatus != 0) {
      state.SkipWithError("the import failed: see import.log");
      break;
    }
    state.SetIterationTime(run->seconds);
    EngineHandle imported(target);
    if (imported.RecordCount() != 65536) {
      state.SkipWithError("the import did not store every record");
      break;
    }
  }
}

void ErrfileImport(benchmark::State& state) {
  BenchFiles& files = Environment::Get().Files();
  Import(state, {VELLUMCRAFT_ERRFILE, "import", files.PathOf("IMPORT.ERR"), files.ImportCsv()});
}

void ErrfileImportJson(benchmark::State& state) {
  BenchFiles& files = Environment::Get().Files();
  Import(state, {VELLUMCRAFT_ERRFILE, "import", files.PathOf("IMPORT.ERR"), files.ImportJson()});
}

void RawImport(benchmark::State& state) {
  Import(state, {VELLUMCRAFT_IMPORT_ANCHOR, Environment::Get().Files().PathOf("IMPORT.ERR")});
}

BENCHMARK(EditorStartup)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(QtAnchorStartup)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ErrfileImport)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ErrfileImportJson)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RawImport)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
