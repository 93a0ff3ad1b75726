// The soak: the real editor on a virtual display under random but seeded
// keyboard and mouse input, while two errfile processes write the same file
// and are killed with SIGKILL at random moments. Afterwards the editor has
// never crashed or hung, errfile check finds nothing wrong with any file,
// and every write errfile (exit 0) or the editor (the form reset after it)
// acknowledged is in the file, or overtaken by a later one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "recman/btrcall.h"
#include "tests/e2e/x_desktop.h"
#include "tests/e2e/x_session.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/editor_soak.h"
#include "tests/reliability/errfile_writers.h"
#include "tests/reliability/soak_ledger.h"
#include "tests/support/engine_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

// What the sanitizers print when they find something, in any log.
int SanitizerReports(const std::vector<std::string>& logs) {
  // Counts marks, not logs: a line adds one for each mark it contains, and a log that cannot be
  // opened yields no lines and so adds nothing.
  int reports = 0;
  for (const std::string& log : logs) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        reports += line.find(mark) != std::string::npos ? 1 : 0;
    }
  }
  return reports;
}

// errfile check's count of problems; -1 when it did not say.
int CheckProblems(const std::string& file, std::string& said) {
  // Standard error is kept only for the failure message; the count is looked for in standard
  // output alone, in its last line.
  const testsupport::ProgramResult run =
      testsupport::RunProgram({testsupport::BuiltProgram("errfile"), "check", file});
  said = run.out + run.err;
  std::istringstream lines(run.out);
  std::string line, last;
  while (std::getline(lines, line))
    last = line;
  const auto comma = last.find(", ");
  if (comma == std::string::npos) return -1;
  // atoi starts just past the comma and blank and stops at the first character that is no digit,
  // so a last line ending in ", 3 problems" gives 3.
  const int problems = std::atoi(last.c_str() + comma + 2);
  // The exit status has the last word: 0 gives 0, and any other status gives at least 1 even when
  // the number read was 0, so a failed check cannot pass as clean.
  return run.exitStatus == 0 ? 0 : std::max(problems, 1);
}

// Puts a comma wherever a multiple of three digits remains: 1234567 has 6 digits left at i = 1 and
// 3 at i = 4, which gives 1,234,567. Expects a value of zero or more, since a minus sign would be
// counted as a digit.
std::string Grouped(long value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Cuts rather than rounds: 12380 ms gives 12 and 380 / 100 = 3, so "12.3".
std::string Tenths(std::chrono::milliseconds time) {
  return std::to_string(time.count() / 1000) + "." + std::to_string(time.count() % 1000 / 100);
}

TEST(EditorSoak, RandomInputBesideKilledWritersNeverCrashesHangsLosesOrDamages) {
  const int seconds = Scaled(60, 3600);
  const std::uint32_t seed = CampaignSeed();
  // Puts the seed into each failure message below, so that a failing run can be started again with
  // the same random choices.
  SCOPED_TRACE("VELLUMCRAFT_SEED=" + std::to_string(seed));
  e2e::XDesktop desktop;
  if (!desktop.Running()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps)";
  ASSERT_FALSE(testsupport::FindOnPath("xclip").empty()) << "needs xclip (scripts/install-deps)";
  // The soak waits for the editor's answers itself.
  desktop.SetPace(12, 8, 0ms);
  e2e::XSession session(desktop.Display());
  ASSERT_TRUE(session.Connected());

  testsupport::TempDir dir;
  // Resolves symbolic links first, because paths are compared as plain strings when the ledger's
  // files are merged in below; two spellings of one file would be judged as two.
  const std::string folder = std::filesystem::canonical(dir.Path()).string();
  const std::string shared = folder + "/BTRIEVE.ERR";
  ASSERT_EQ(testsupport::CreateErrorFile(shared), BTR_SUCCESS);

  // Declared outside the block because the writers and the soak both hold a reference to it, and
  // because it is judged only after both are gone.
  Ledger ledger;
  SoakFigures figures;
  ErrfileFigures written;
  long inputs = 0;
  std::chrono::milliseconds silence{0};
  std::vector<std::string> logs;
  std::vector<std::string> files = {shared};
  const auto start = std::chrono::steady_clock::now();
  {
    // The inner block ends both the writers and the editor before any file is judged. Whatever is
    // needed later is copied out of them into the variables above.
    ErrfileWriters writers(testsupport::BuiltProgram("errfile"), shared, folder, seed, ledger, 2);
    EditorSoak soak(desktop, session, ledger, testsupport::BuiltProgram("vellumcraft"), folder,
                    shared, seed);
    // The time is looked at only between steps, so a long step can overrun the limit; the closing
    // line therefore gives the measured time.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds))
      soak.Step();
    // The editor exits while the writers are still at work, and the writers stop after it. Figures
    // and logs are fetched only then, when neither side adds to them any more.
    soak.Finish();
    writers.Stop();
    figures = soak.Figures();
    silence = soak.LongestSilence();
    std::string reached = "soak reached:";
    for (const auto& [kind, count] : soak.Coverage())
      reached += "\n  " + kind + ": " + std::to_string(count);
    std::printf("%s\n", reached.c_str());
    written = writers.Figures();
    inputs = soak.Inputs();
    logs = soak.Logs();
    for (const std::string& log : writers.Logs())
      logs.push_back(log);
    for (const std::string& made : soak.MadeFiles()) {
      // A name given to File New counts only if the file is there.
      if (std::filesystem::exists(made)) files.push_back(made);
    }
  }
  for (const std::string& file : ledger.Files()) {
    // Adds files that only the ledger knows, each once. Existence is not asked here: a file with
    // recorded writes that has vanished must turn up below as unreadable.
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
  const long elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();

  // Starts from the records the soak itself saw disappear without a delete, as the final contents
  // alone might not show them.
  int lost = static_cast<int>(figures.unexplained);
  int damaged = 0;
  for (const std::string& file : files) {
    const std::optional<FileRecords> records = ReadFileRecords(file);
    if (!records) {
      // An unreadable file counts as one damage, and the remaining checks are skipped because
      // there are no records to judge.
      ++damaged;
      ADD_FAILURE() << file << " cannot be read";
      continue;
    }
    const Verdict verdict = ledger.Judge(file, *records);
    lost += verdict.lost;
    damaged += verdict.damaged;
    for (const std::string& detail : verdict.details)
      ADD_FAILURE() << detail;
    std::string said;
    const int problems = CheckProblems(file, said);
    EXPECT_EQ(problems, 0) << "errfile check " << file << ":\n" << said;
    // Adds the number of problems, so 3 problems add 3; an answer of -1, where no count was found,
    // adds 1.
    damaged += problems != 0 ? std::max(problems, 1) : 0;
    std::array<char, 2048> report{};
    // Checks the same file a second time, inside this process. One bad file can add to the total
    // through several checks, so damaged is a count of findings, not of files.
    const std::int16_t verified = RecmanVerify(file.c_str(), report.data(), report.size());
    EXPECT_EQ(verified, 0) << report.data();
    damaged += verified != 0 ? 1 : 0;
  }
  for (const std::string& problem : figures.problems)
    ADD_FAILURE() << problem;
  // Read only after the editor and the writers have ended, since LeakSanitizer normally reports
  // when a process exits.
  const int reports = SanitizerReports(logs);

  ClosingLine("soak: " + std::to_string(elapsed) + " s, " + Grouped(inputs) + " inputs, " +
              std::to_string(figures.crashes) + " crashes, " + std::to_string(figures.hangs) +
              " hangs, " + std::to_string(lost) + " lost, " + std::to_string(damaged) +
              " damaged (" + Grouped(figures.actions) + " actions, " +
              std::to_string(figures.boxes) + " boxes answered, " + std::to_string(figures.pastes) +
              " pastes; editor saves " + std::to_string(figures.savesAcknowledged) +
              " acknowledged of " + std::to_string(figures.saves) + ", deletes " +
              std::to_string(figures.deletesAcknowledged) + "; errfile runs " +
              Grouped(written.runs) + ", " + Grouped(written.acknowledged) + " acknowledged, " +
              Grouped(written.killed) + " killed, " + std::to_string(written.refused) +
              " refused; " + std::to_string(figures.starts) + " starts, " +
              std::to_string(figures.ends) + " ends by Exit or Abort; " + std::to_string(reports) +
              " sanitizer reports; longest silence " + Tenths(silence) + " s; seed " +
              std::to_string(seed) + ")");
  EXPECT_EQ(figures.crashes, 0);
  EXPECT_EQ(figures.hangs, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(damaged, 0);
  EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace reliability
