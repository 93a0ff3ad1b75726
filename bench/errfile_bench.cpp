// errfile's scans as a script runs them: list and export of the 65,536
// records to a file, against the sqlite3 shell writing the same bytes from
// the same file; wall time from the spawn to the exit, and export's peak
// resident size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cannot_run.h"
#include "environment.h"
#include "tests/support/timed_child.h"

namespace bench {
namespace {

using testsupport::ChildResult;
using testsupport::TimedChild;
using namespace std::chrono_literals;

// The record's number, from its first two bytes (little-endian, signed).
constexpr const char* NumberSql =
    "((instr('0123456789ABCDEF', substr(hex(substr(data, 2, 1)), 1, 1)) - 1) * 4096 + "
    "(instr('0123456789ABCDEF', substr(hex(substr(data, 2, 1)), 2, 1)) - 1) * 256 + "
    "(instr('0123456789ABCDEF', substr(hex(substr(data, 1, 1)), 1, 1)) - 1) * 16 + "
    "(instr('0123456789ABCDEF', substr(hex(substr(data, 1, 1)), 2, 1)) - 1) + 32768) % 65536 - "
    "32768";
// The counted name and the zero-ended text.
constexpr const char* NameSql =
    "CAST(substr(data, 4, instr('0123456789ABCDEF', substr(hex(substr(data, 3, 1)), 1, 1)) * 16 "
    "- 16 + instr('0123456789ABCDEF', substr(hex(substr(data, 3, 1)), 2, 1)) - 1) AS TEXT)";
constexpr const char* TextSql =
    "CAST(substr(data, 84, instr(substr(data, 84), x'00') - 1) AS TEXT)";

std::string ShellList() {
  return std::string("SELECT ") + NumberSql + ", " + NameSql + " FROM records ORDER BY k0";
}

// The bench's texts hold commas, its names none: errfile quotes the texts.
std::string ShellExport() {
  return std::string("SELECT ") + NumberSql + " AS number, " + NameSql + " AS name, '\"' || " +
         TextSql + " || '\"' AS text FROM records ORDER BY k0";
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs argv with its output into output; the time and peak size, or none.
std::optional<ChildResult> RunInto(const std::vector<std::string>& argv,
                                   const std::string& output) {
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  std::optional<ChildResult> result;
  {
    TimedChild child(argv, {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"},
                     Environment::Get().Files().Folder().string(), "", fd);
    result = child.Wait(600s);
  }
  close(fd);
  if (!result || result->exitStatus != 0) return std::nullopt;
  return result;
}

void Scan(benchmark::State& state, const std::vector<std::string>& argv, const char* name,
          const std::vector<std::string>& shellArgv) {
  BenchFiles& files = Environment::Get().Files();
  const std::string output = files.PathOf(std::string(name) + ".out");
  // The two must write the same bytes, or the comparison means nothing.
  const std::string shellOutput = files.PathOf(std::string(name) + ".shell");
  if (!RunInto(argv, output) || !RunInto(shellArgv, shellOutput) ||
      Slurp(output) != Slurp(shellOutput)) {
    CannotRun(state, "errfile and the sqlite3 shell did not write the same bytes");
    return;
  }
  for (auto _ : state) {
    const std::optional<ChildResult> run = RunInto(argv, output);
    if (!run) {
      state.SkipWithError("the program failed");
      break;
    }
    state.SetIterationTime(run->seconds);
    state.counters["peak_rss_kib"] = static_cast<double>(run->imagePeakKiB);
  }
}

std::vector<std::string> ShellArgv(const std::string& separator, const std::string& newline,
                                   bool header, const std::string& sql) {
  std::vector<std::string> argv = {"/usr/bin/sqlite3", "-batch",  "-readonly", "-list",
                                   "-separator",       separator, "-newline",  newline};
  if (header) argv.push_back("-header");
  argv.push_back(Environment::Get().Files().Reads(65536));
  argv.push_back(sql);
  return argv;
}

void ErrfileList(benchmark::State& state) {
  const std::string file = Environment::Get().Files().Reads(65536);
  Scan(state, {VELLUMCRAFT_ERRFILE, "list", file}, "list",
       ShellArgv("\t", "\n", false, ShellList()));
}

void ShellListAnchor(benchmark::State& state) {
  Scan(state, ShellArgv("\t", "\n", false, ShellList()), "list-shell",
       ShellArgv("\t", "\n", false, ShellList()));
}

void ErrfileExport(benchmark::State& state) {
  const std::string file = Environment::Get().Files().Reads(65536);
  Scan(state, {VELLUMCRAFT_ERRFILE, "export", file}, "export",
       ShellArgv(",", "\r\n", true, ShellExport()));
}

void ShellExportAnchor(benchmark::State& state) {
  Scan(state, ShellArgv(",", "\r\n", true, ShellExport()), "export-shell",
       ShellArgv(",", "\r\n", true, ShellExport()));
}

BENCHMARK(ErrfileList)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ShellListAnchor)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ErrfileExport)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ShellExportAnchor)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
