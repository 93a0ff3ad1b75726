// errfile's one-record commands as a person or a script runs them, whole
// processes on a 65,536-record file: `errfile set` of a number the file
// holds, against a small C program doing the same open, select, update and
// close with raw SQLite (anchors/set_anchor.c); `errfile show`, against one
// that opens the file read-only, selects and prints the record
// (anchors/show_anchor.c). Wall time from the spawn to the exit, one child
// per iteration. Each side starts from the file at rest: what a reader
// through SQLite leaves beside it (an empty WAL and its index) goes before
// the next run, untimed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cannot_run.h"
#include "environment.h"
#include "error_records.h"
#include "file_state.h"
#include "tests/support/engine_file.h"
#include "tests/support/timed_child.h"

namespace bench {
namespace {

using testsupport::ChildResult;
using testsupport::TimedChild;
using namespace std::chrono_literals;

constexpr std::int16_t Number = 5;
constexpr int Runs = 20;

// A copy of the largest read file that the commands may change.
const std::string& CommandFile() {
  static const std::string path = [] {
    BenchFiles& files = Environment::Get().Files();
    const std::string copy = files.PathOf("COMMANDS.ERR");
    std::filesystem::copy_file(files.Reads(65536), copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy;
  }();
  return path;
}

void LeaveAtRest(const std::string& path) {
  std::error_code ignored;
  for (const char* side : {"-wal", "-shm"}) {
    if (std::filesystem::file_size(path + "-wal", ignored) == 0 || ignored)
      std::filesystem::remove(path + side, ignored);
  }
}

// Runs argv with standard output into output; the time, or none when it
// failed.
std::optional<double> Run(const std::vector<std::string>& argv, const std::string& output) {
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  std::optional<ChildResult> result;
  {
    TimedChild child(argv, {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"},
                     Environment::Get().Files().Folder().string(), "", fd);
    result = child.Wait(60s);
  }
  close(fd);
  if (!result || result->exitStatus != 0) return std::nullopt;
  return result->seconds;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TextOfRun(int run) {
  return TextOf(Number) + " Run " + std::to_string(run) + ".";
}

std::vector<std::string> ErrfileSet(int run) {
  return {VELLUMCRAFT_ERRFILE, "set",    CommandFile(), std::to_string(Number), "--name",
          NameOf(Number),      "--text", TextOfRun(run)};
}

std::vector<std::string> AnchorSet(int run) {
  return {VELLUMCRAFT_SET_ANCHOR, CommandFile(), std::to_string(Number), NameOf(Number),
          TextOfRun(run)};
}

// The text the file holds for Number, read through the engine.
std::string StoredText() {
  testsupport::EngineFile file;
  std::int16_t key = Number;
  testsupport::Record record;
  if (file.Open(CommandFile()) != BTR_SUCCESS ||
      file.Read(BTR_OP_GET_EQUAL, key, record) != BTR_SUCCESS || record.size() != ErrorRecordLength)
    return "";
  return ErrorRecord::Read(
             std::span<const std::uint8_t, ErrorRecordLength>(record.data(), ErrorRecordLength))
      .Text;
}

// Both sides write what the other reads back.
bool SetsAgree() {
  const std::string output = Environment::Get().Files().PathOf("set.out");
  const bool ours = Run(ErrfileSet(-1), output) && StoredText() == TextOfRun(-1);
  LeaveAtRest(CommandFile());
  const bool anchor = Run(AnchorSet(-2), output) && StoredText() == TextOfRun(-2);
  LeaveAtRest(CommandFile());
  return ours && anchor;
}

// One child a run, argvOf(run) its command line, once the two sides have
// been found to agree; the file is left at rest after each, untimed.
void TimedRuns(benchmark::State& state, bool agree, const char* disagreement,
               const std::function<std::vector<std::string>(int run)>& argvOf) {
  if (!agree || !ClosedFile(CommandFile())) {
    CannotRun(state, disagreement);
    return;
  }
  const std::string output = Environment::Get().Files().PathOf("command.out");
  int run = 0;
  for (auto _ : state) {
    const std::optional<double> seconds = Run(argvOf(run++), output);
    if (!seconds) {
      state.SkipWithError("the program failed");
      break;
    }
    state.SetIterationTime(*seconds);
    state.PauseTiming();
    LeaveAtRest(CommandFile());
    state.ResumeTiming();
  }
}

void Set(benchmark::State& state, bool errfile) {
  static const bool agree = SetsAgree();
  TimedRuns(state, agree, "errfile set and the C program did not store the same record",
            errfile ? ErrfileSet : AnchorSet);
}

void ErrfileSetProcess(benchmark::State& state) {
  Set(state, true);
}

void SetAnchorProcess(benchmark::State& state) {
  Set(state, false);
}

std::vector<std::string> ErrfileShow() {
  return {VELLUMCRAFT_ERRFILE, "show", CommandFile(), std::to_string(Number)};
}

std::vector<std::string> AnchorShow() {
  return {VELLUMCRAFT_SHOW_ANCHOR, CommandFile(), std::to_string(Number)};
}

bool ShowsAgree() {
  BenchFiles& files = Environment::Get().Files();
  const std::string ours = files.PathOf("show.out");
  const std::string anchor = files.PathOf("show-anchor.out");
  const bool ran = Run(ErrfileShow(), ours) && Run(AnchorShow(), anchor);
  LeaveAtRest(CommandFile());
  return ran && !Slurp(ours).empty() && Slurp(ours) == Slurp(anchor);
}

void Show(benchmark::State& state, bool errfile) {
  static const bool agree = ShowsAgree();
  TimedRuns(state, agree, "errfile show and the C program did not print the same bytes",
            [errfile](int) { return errfile ? ErrfileShow() : AnchorShow(); });
}

void ErrfileShowProcess(benchmark::State& state) {
  Show(state, true);
}

void ShowAnchorProcess(benchmark::State& state) {
  Show(state, false);
}

void Process(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Iterations(Runs)->Unit(benchmark::kMillisecond);
}

BENCHMARK(ErrfileSetProcess)->Apply(Process);
BENCHMARK(SetAnchorProcess)->Apply(Process);
BENCHMARK(ErrfileShowProcess)->Apply(Process);
BENCHMARK(ShowAnchorProcess)->Apply(Process);

}  // namespace
}  // namespace bench
