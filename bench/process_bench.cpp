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
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <variant>

#include "app/file_chooser.h"
#include "cannot_run.h"
#include "engine_calls.h"
#include "environment.h"
#include "error_records.h"
#include "raw_file.h"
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
    TimedChild child({program}, ChildEnvironment(), home_);
    if (!child.Started()) return std::nullopt;
    const std::optional<unsigned long> window = server_.WaitForMap(child.Pid(), 30s);
    if (!window) return std::nullopt;
    return Close(child, *window);
  }

  // Spawns argv, opens file through File > Open, types number into the form
  // and presses Load, as a person does with the keyboard; once the text
  // field shows the record, closes the window. The peak of the program's
  // image, or the step that failed.
  std::variant<long, std::string> OpenAndShow(const std::vector<std::string>& argv,
                                              const std::string& file, std::int16_t number) {
    TimedChild child(argv, ChildEnvironment(), home_);
    if (!child.Started()) return "the program did not start";
    const std::optional<unsigned long> window = server_.WaitForMap(child.Pid(), 30s, "Vellumcraft");
    if (!window) return "the main window did not show";
    if (!server_.Input(*window, {"key", "--delay", "40", "alt+f", "o"})) return "no xdotool";
    const std::optional<unsigned long> dialog = server_.WaitForMap(child.Pid(), 30s, "File Open");
    if (!dialog) return "the File Open dialog did not show";
    // xdotool's type takes the rest of its command line as the text.
    if (!server_.Input(*dialog, {"type", "--delay", "10", file}) ||
        !server_.Input(*dialog, {"key", "Return"}))
      return "the keys did not reach the File Open dialog";
    if (!server_.WaitForUnmap(*dialog, 30s)) return "the File Open dialog did not take the file";
    // No field has the focus: the first Tab goes to the number; Load is
    // four Tabs on.
    if (!server_.Input(*window, {"key", "Tab"}) ||
        !server_.Input(*window, {"type", std::to_string(number)}) ||
        !server_.Input(*window, {"key", "--delay", "40", "Tab", "Tab", "Tab", "Tab", "space"}))
      return "the keys did not reach the window";
    // Inside the text field, whatever the menu bar's height.
    if (!server_.WaitForInk(*window, 125, 115, 490, 215, 30s)) return "the record did not show";
    const long peak = child.ImagePeakKiB();
    const std::optional<ChildResult> run = Close(child, *window);
    if (!run) return "the program did not exit when its window was closed";
    return std::max(peak, run->imagePeakKiB);
  }

 private:
  std::vector<std::string> ChildEnvironment() const {
    return {
        "PATH=/usr/bin:/bin",        "HOME=" + home_,       "XDG_RUNTIME_DIR=" + home_,
        "DISPLAY=" + server_.Name(), "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8",
    };
  }

  std::optional<ChildResult> Close(TimedChild& child, unsigned long window) {
    server_.RequestClose(window);
    std::optional<ChildResult> result = child.Wait(30s);
    if (!result || result->exitStatus != 0) return std::nullopt;
    return result;
  }

  XServer server_;
  std::string home_;
};

Desktop& TheDesktop() {
  return Environment::Get().Keep<Desktop>("desktop", [] { return std::make_shared<Desktop>(); });
}

void StartAndClose(benchmark::State& state, const std::string& program) {
  Desktop& desktop = TheDesktop();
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

void OpenAndShow(benchmark::State& state, const std::vector<std::string>& argv) {
  Desktop& desktop = TheDesktop();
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

// The sqlite3 shell's .import of the CSV into a temporary table, then one
// INSERT that lays out each record and its key as the engine stores them,
// in one transaction with the engine's synchronous setting.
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
