/*
 * Keeps several threads running errfile against one file, each run either setting one record or
 * importing a batch through standard input, and some of them killed part-way. Each thread draws
 * its rows from its own seeded generator, runs the program, and enters every row in the shared
 * ledger with the run's start, end and outcome. The threads start in the constructor and go on
 * until Stop, which lets each finish its current run and pause.
 */
#include "tests/reliability/errfile_writers.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <map>
#include <random>
#include <thread>

#include "errorfile/cp1252.h"
#include "tests/support/spawn_arguments.h"

namespace reliability {
namespace {

// Numbers shared with the editor, whose typed numbers are mostly small.
constexpr int LowestNumber = 1;
constexpr int HighestNumber = 160;

struct Row {
  std::int16_t number;
  std::string name;  // UTF-8
  std::string text;  // UTF-8
};

// Doubles inner quotes, so that commas and quotes stay inside one field: a "b" becomes "a ""b""".
std::string Quoted(const std::string& field) {
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string Csv(const std::vector<Row>& rows) {
  std::string out = "number,name,text\r\n";
  for (const Row& row : rows)
    out += std::to_string(row.number) + "," + Quoted(row.name) + "," + Quoted(row.text) + "\r\n";
  return out;
}

// Escaping quotes and backslashes is enough for these rows, which hold no control characters.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Json(const std::vector<Row>& rows) {
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += (i == 0 ? "\n" : ",\n") + std::string("{\"number\": ") + std::to_string(rows[i].number) +
           ", \"name\": " + JsonString(rows[i].name) + ", \"text\": " + JsonString(rows[i].text) +
           "}";
  }
  return out + "\n]\n";
}

// The defaults stand for a run that could not be started; Write counts it as refused.
struct Ending {
  int status = -1;  // as WaitForEnd tells it
  bool killed = false;
};

// Runs errfile with input on its standard input, killed after killAfter
// unless it ended before.
Ending Run(const std::vector<std::string>& argv, const std::string& input, const std::string& log,
           std::optional<std::chrono::microseconds> killAfter) {
  std::array<int, 2> in{};
  // Close-on-exec matters because the threads spawn at the same time: another thread's child that
  // inherited this write end would keep the input from ending.
  if (pipe2(in.data(), O_CLOEXEC) != 0) return {};
  testsupport::SpawnActions actions;
  actions.Dup(in[0], STDIN_FILENO);
  actions.Open(STDOUT_FILENO, "/dev/null", O_WRONLY);
  actions.Open(STDERR_FILENO, log, O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = 0;
  const int spawned = testsupport::Spawn(argv, testsupport::ChildSetting::Adding({}), actions, pid);
  close(in[0]);
  if (spawned != 0) {
    close(in[1]);
    return {};
  }
  // Small enough for the pipe: written whole before the child reads.
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    // A child killed early reads nothing; its ending tells.
  }
  // Closing the last write end is what tells the child that its input is complete.
  close(in[1]);
  // A run that still waits after a minute is stuck: it is ended too.
  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
      killAfter.value_or(std::chrono::minutes(1)));
  if (const std::optional<int> status =
          testsupport::WaitForEnd(pid, timeout, std::chrono::microseconds(500)))
    return {*status, false};
  kill(pid, SIGKILL);
  // Waits again after the kill to collect the real ending. A child that finished first keeps its
  // own status, so a 0 still counts as acknowledged; only 137 (128 + 9) counts as killed.
  const int status = testsupport::WaitForEnd(pid, std::chrono::minutes(1)).value_or(-1);
  // It may have ended on its own just before.
  return {status, status == 128 + SIGKILL};
}

// The ledger holds the bytes as stored in the file, not the UTF-8 given to errfile: the two bytes
// of é become the single byte E9. Text without a cp1252 form would give an empty string.
std::string FileBytes(const std::string& utf8) {
  return cp1252::FromUtf8(utf8).value_or("");
}

}  // namespace

ErrfileWriters::ErrfileWriters(std::string errfile, std::string file, std::string logFolder,
                               std::uint32_t seed, Ledger& ledger, int count)
    : errfile_(std::move(errfile)), file_(std::move(file)), ledger_(ledger) {
  // All log names are in place before the first thread starts, since the threads index this vector
  // and growing it could move its elements.
  for (int writer = 0; writer < count; ++writer)
    logs_.push_back(logFolder + "/errfile-" + std::to_string(writer) + ".log");
  for (int writer = 0; writer < count; ++writer)
    threads_.emplace_back(
        [this, writer, seed] { Write(writer, seed + static_cast<unsigned>(writer)); });
}

ErrfileWriters::~ErrfileWriters() {
  Stop();
}

void ErrfileWriters::Stop() {
  stop_ = true;
  // Joined threads are passed over, so the destructor may call this again after an explicit Stop.
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

ErrfileFigures ErrfileWriters::Figures() const {
  return {runs_, acknowledged_, killed_, refused_};
}

void ErrfileWriters::Write(int writer, std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  for (long run = 0; !stop_; ++run) {
    std::vector<Row> rows;
    // Splits the runs: 0 to 24 is a single set, 25 to 69 a CSV import, 70 to 99 a JSON import.
    // Imports draw 1 to 12 rows.
    const int kind = static_cast<int>(random() % 100);
    const std::size_t count = kind < 25 ? 1 : 1 + random() % 12;
    for (std::size_t i = 0; i < count; ++i) {
      const auto number = static_cast<std::int16_t>(
          LowestNumber + static_cast<int>(random() % (HighestNumber - LowestNumber + 1)));
      // Writer, run and row make each value unique, as in 1_42_3, so a record found later can be
      // traced to the one write that made it.
      const std::string tag =
          std::to_string(writer) + "_" + std::to_string(run) + "_" + std::to_string(i);
      rows.push_back(
          {number, "W" + tag, "errfile " + tag + " caf\xC3\xA9 \xE2\x82\xAC, \"quoted\""});
    }
    // An import takes each number once.
    if (count > 1) {
      // Of rows with the same number the last one stays, and the map leaves them in ascending
      // order.
      std::map<std::int16_t, Row> once;
      for (Row& row : rows)
        once.insert_or_assign(row.number, row);
      rows.clear();
      for (auto& [number, row] : once)
        rows.push_back(std::move(row));
    }

    std::vector<std::string> argv{errfile_};
    std::string input;
    if (kind < 25) {
      argv.insert(argv.end(), {"set", file_, std::to_string(rows[0].number), "--name", rows[0].name,
                               "--text", rows[0].text});
    } else {
      const bool json = kind >= 70;
      argv.insert(argv.end(),
                  {"import", file_, "-", "--replace", "--format", json ? "json" : "csv"});
      input = json ? Json(rows) : Csv(rows);
    }
    std::optional<std::chrono::microseconds> killAfter;
    // About a third of the runs get a kill time below 25 ms; Run cuts it to whole milliseconds, so
    // 900 microseconds means at once.
    if (chance(35)) killAfter = std::chrono::microseconds(random() % 25000);

    // The two times enclose the whole run, as the moment of the write within it is not known.
    const auto begin = SoakClock::now();
    const Ending ending = Run(argv, input, logs_[static_cast<std::size_t>(writer)], killAfter);
    const auto end = SoakClock::now();
    ++runs_;
    if (ending.status == 0) {
      ++acknowledged_;
    } else if (ending.killed) {
      ++killed_;
    } else {
      ++refused_;
    }
    // Killed and refused runs are entered too, unacknowledged: they may have written some rows
    // before they ended, and the ledger must know where such values came from.
    for (const Row& row : rows) {
      ledger_.Add({file_, row.number, ImageOf(row.number, FileBytes(row.name), FileBytes(row.text)),
                   begin, end, ending.status == 0});
    }
    // A pause between runs leaves the machine to the editor now and then.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
  }
}

}  // namespace reliability
