// Whole programs: the editor started on a virtual display until its window
// is mapped and, asked to close it, it has exited, against the plain Qt
// program of the same window; the peak memory of the editor that has
// opened the largest file through File > Open and shows one of its
// records, against the plain Qt program that goes through the same dialog
// and shows the same record; errfile's bulk import of a CSV against the
// sqlite3 shell's .import of it into the same records. Wall time from the
// spawn to the exit, or the peak of the program's own image, one run per
// repetition, so medians come out of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <variant>

#include "app/file_chooser.h"
#include "cannot_run.h"
#include "desktop.h"
#include "environment.h"
#include "error_records.h"
#include "raw_file.h"
#include "recman/btrcall.h"
#include "tests/support/engine_file.h"
#include "tests/support/timed_child.h"

namespace bench {
namespace {

using testsupport::ChildResult;
using testsupport::TimedChild;
using namespace std::chrono_literals;

void StartAndClose(benchmark::State& state, const std::string& program) {
  Desktop& desktop = Desktop::Get();
  if (!desktop.Running()) {
    CannotRun(state, "no Xvfb (scripts/install-deps)");
    return;
  }
  for (auto _ : state) {
    const std::optional<ChildResult> run = desktop.Start(program);
    if (!run) {
      state.SkipWithError("the program did not show its window and exit");
      break;
    }
    state.SetIterationTime(run->seconds);
    state.counters["image_peak_kib"] = static_cast<double>(run->imagePeakKiB);
  }
}

void EditorStartup(benchmark::State& state) {
  StartAndClose(state, VELLUMCRAFT_EDITOR);
}

void QtAnchorStartup(benchmark::State& state) {
  StartAndClose(state, VELLUMCRAFT_QT_ANCHOR);
}

constexpr std::int16_t ShownNumber = 5;

// The file's record count from its statistics; -1 when it does not open or
// Stat fails.
long RecordCount(const std::string& path) {
  testsupport::EngineFile file;
  std::vector<std::uint8_t> statistics;
  if (file.Open(path) != BTR_SUCCESS || file.Stat(statistics) != BTR_SUCCESS) return -1;
  return static_cast<long>(BtrGetU32(&statistics[BTR_FILE_RECORD_COUNT]));
}

void OpenAndShow(benchmark::State& state, const std::vector<std::string>& argv) {
  Desktop& desktop = Desktop::Get();
  if (!desktop.Running()) {
    CannotRun(state, "no Xvfb (scripts/install-deps)");
    return;
  }
  const std::string& file = Environment::Get().Files().Reads(65536);
  if (file.size() > FileChooser::MaxPathLength) {
    const std::string reason = "the path of the benchmark files is longer than File Open takes (" +
                               std::to_string(FileChooser::MaxPathLength) +
                               " characters): set VELLUMCRAFT_BENCH_DIR to a shorter folder";
    CannotRun(state, reason);
    return;
  }
  for (auto _ : state) {
    const std::variant<long, std::string> peak = desktop.OpenAndShow(argv, file, ShownNumber);
    if (const auto* failure = std::get_if<std::string>(&peak)) {
      state.SkipWithError(failure->c_str());
      break;
    }
    state.SetIterationTime(1);
    state.counters["image_peak_kib"] = static_cast<double>(std::get<long>(peak));
  }
}

void EditorOpen(benchmark::State& state) {
  OpenAndShow(state, {VELLUMCRAFT_EDITOR});
}

// The anchor is given the record that the editor reads from the file.
void QtAnchorOpen(benchmark::State& state) {
  OpenAndShow(state, {VELLUMCRAFT_QT_ANCHOR, std::to_string(ShownNumber), NameOf(ShownNumber),
                      TextOf(ShownNumber)});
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
    if (RecordCount(target) != 65536) {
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

// The sqlite3 shell's .import of the CSV into a temporary table, then one
// INSERT that lays out each record and its key as the engine stores them,
// and the record count the file keeps set to match, in one transaction
// with the engine's synchronous setting.
std::vector<std::string> ShellImportArgv(const std::string& target, const std::string& csv) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    constexpr char Hex[] = "0123456789ABCDEF";
    bytes += Hex[b >> 4];
    bytes += Hex[b & 15];
  }
  // The byte b is substr(bytes, b + 1, 1): SQLite makes no blob of a number.
  const std::string insert =
      "INSERT INTO records(data, k0) SELECT "
      "CAST(substr(b, (number & 255) + 1, 1) || substr(b, ((number >> 8) & 255) + 1, 1) || "
      "substr(b, length(name) + 1, 1) || CAST(name AS BLOB) || zeroblob(80 - length(name)) || "
      "CAST(text AS BLOB) || zeroblob(901 - length(text)) AS BLOB), "
      "CAST(substr(b, (((number >> 8) + 128) & 255) + 1, 1) || substr(b, (number & 255) + 1, 1) "
      "AS BLOB) FROM csv, (SELECT x'" +
      bytes + "' AS b)";
  return {"/usr/bin/sqlite3",
          "-batch",
          target,
          "PRAGMA synchronous=FULL",
          "BEGIN",
          "CREATE TEMP TABLE csv(number INTEGER, name TEXT, text TEXT)",
          ".import --csv --skip 1 " + csv + " csv",
          insert,
          "UPDATE sqlite_sequence SET seq = (SELECT count(*) FROM records) "
          "WHERE name = 'record count'",
          "COMMIT"};
}

// Whether errfile and the shell store the same records from the CSV.
bool ImportsAgree() {
  BenchFiles& files = Environment::Get().Files();
  const std::vector<std::string> env{"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  const std::string ours = files.PathOf("IMPORT-OURS.ERR");
  const std::string shells = files.PathOf("IMPORT-SHELL.ERR");
  for (const std::string& target : {ours, shells})
    std::filesystem::copy_file(files.EmptyFile(), target,
                               std::filesystem::copy_options::overwrite_existing);
  TimedChild errfile({VELLUMCRAFT_ERRFILE, "import", ours, files.ImportCsv()}, env,
                     files.Folder().string());
  const std::optional<ChildResult> imported = errfile.Wait(600s);
  TimedChild shell(ShellImportArgv(shells, files.ImportCsv()), env, files.Folder().string());
  const std::optional<ChildResult> shellImported = shell.Wait(600s);
  const bool same = imported && imported->exitStatus == 0 && shellImported &&
                    shellImported->exitStatus == 0 && SameRecords(ours, shells);
  std::filesystem::remove(ours);
  std::filesystem::remove(shells);
  return same;
}

void ShellImport(benchmark::State& state) {
  static const bool agree = ImportsAgree();
  if (!agree) {
    CannotRun(state, "errfile and the sqlite3 shell did not store the same records");
    return;
  }
  Import(state, ShellImportArgv(Environment::Get().Files().PathOf("IMPORT.ERR"),
                                Environment::Get().Files().ImportCsv()));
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
BENCHMARK(ShellImport)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EditorOpen)->Iterations(1)->Repetitions(5)->UseManualTime();
BENCHMARK(QtAnchorOpen)->Iterations(1)->Repetitions(5)->UseManualTime();

}  // namespace
}  // namespace bench
