// An error-message file kept in git, with the real git, in a repository set
// up by running the README's own recipe: diffs and logs as text, merges
// record by record, and a merge driver killed in the middle of its commit.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramResult;

// The commands of the README's first code block under "Keeping the file in
// git": indented by four spaces, one shell command a line.
std::string ReadmeRecipe() {
  std::istringstream readme(testsupport::ReadAll(VELLUMCRAFT_SOURCE_DIR "/README.md"));
  std::string line, recipe;
  bool inSection = false;
  while (std::getline(readme, line)) {
    if (line.starts_with("## ")) {
      if (inSection) break;
      inSection = line == "## Keeping the file in git";
      continue;
    }
    if (!inSection) continue;
    if (line.starts_with("    ")) {
      recipe += line.substr(4) + '\n';
    } else if (!recipe.empty()) {
      break;
    }
  }
  return recipe;
}

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(entry.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A repository of its own: git's home, its settings and its temporary
// folder lie in the test's folder, and nothing of this process's
// environment (a GIT_DIR, say) reaches git.
class GitRepository : public testing::Test {
 protected:
  void SetUp() override {
    git_ = testsupport::FindOnPath("git");
    if (git_.empty()) GTEST_SKIP() << "git is not installed (scripts/install-deps installs it)";
    for (const char* folder : {"repo", "home/.config", "tmp"})
      std::filesystem::create_directories(dir_.Path() / folder);
    ASSERT_EQ(Git({"init", "-q", "-b", "main"}).exitStatus, 0);
    const std::string recipe = ReadmeRecipe();
    ASSERT_NE(recipe.find("merge.errfile.driver"), std::string::npos) << recipe;
    const ProgramResult setUp = Run({"/bin/sh", "-e", "-c", recipe});
    ASSERT_EQ(setUp.exitStatus, 0) << recipe << setUp.err;
    ASSERT_EQ(Git({"commit", "-q", "-m", "attributes"}).exitStatus, 0);
  }

  std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const {
    const std::string bin =
        std::filesystem::path(testsupport::BuiltProgram("errfile")).parent_path().string();
    std::vector<std::string> environment = {"PATH=" + bin + ":/usr/bin:/bin",
                                            "HOME=" + dir_.File("home"),
                                            "XDG_CONFIG_HOME=" + dir_.File("home/.config"),
                                            "TMPDIR=" + dir_.File("tmp"),
                                            "GIT_CONFIG_NOSYSTEM=1",
                                            "GIT_AUTHOR_NAME=Test",
                                            "GIT_AUTHOR_EMAIL=test@example.invalid",
                                            "GIT_COMMITTER_NAME=Test",
                                            "GIT_COMMITTER_EMAIL=test@example.invalid",
                                            "LC_ALL=C"};
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
  }

  ProgramResult Run(const std::vector<std::string>& argv,
                    const std::vector<std::string>& extra = {}) const {
    return testsupport::RunProgram(
        argv, "", testsupport::ChildSetting::Exactly(Environment(extra), dir_.File("repo")));
  }
  ProgramResult Git(std::vector<std::string> args,
                    const std::vector<std::string>& extra = {}) const {
    args.insert(args.begin(), git_);
    return Run(args, extra);
  }
  ProgramResult Errfile(std::vector<std::string> args) const {
    args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
    return Run(args);
  }

  // app.ERR made to hold exactly the CSV rows ("4,KEY,text"), as a build
  // makes it from a CSV kept beside it.
  int Write(const std::string& rows) const {
    if (!std::filesystem::exists(File()) && Errfile({"new", File()}).exitStatus != 0) return -1;
    std::ofstream(dir_.File("rows.csv")) << "number,name,text\n" << rows;
    return Errfile({"import", "--mirror", File(), dir_.File("rows.csv")}).exitStatus;
  }
  void Commit(const std::string& rows, const std::string& message) {
    ASSERT_EQ(Write(rows), 0);
    ASSERT_EQ(Git({"add", "app.ERR"}).exitStatus, 0);
    ASSERT_EQ(Git({"commit", "-q", "-m", message}).exitStatus, 0);
  }
  // From base, a branch "colleague" with their rows, and main with ours.
  void Branch(const std::string& base, const std::string& theirs, const std::string& ours) {
    Commit(base, "base");
    ASSERT_EQ(Git({"checkout", "-q", "-b", "colleague"}).exitStatus, 0);
    Commit(theirs, "colleague");
    ASSERT_EQ(Git({"checkout", "-q", "main"}).exitStatus, 0);
    Commit(ours, "ours");
  }
  std::string Exported() const { return Errfile({"export", File(), "--format", "csv"}).out; }
  std::string File() const { return dir_.File("repo/app.ERR"); }

  // Nothing but what git keeps: no journal beside a file, no copy of git's
  // left in its temporary folder.
  void ExpectNothingLeftOver() {
    EXPECT_EQ(Git({"status", "--porcelain", "--ignored", "--untracked-files=all"}).out, "");
    EXPECT_EQ(Entries(dir_.File("tmp")), std::vector<std::string>{});
  }

  std::string git_;
  testsupport::TempDir dir_;
};

const char* const BaseRows =
    "1,ONE,one\n2,TWO,two\n3,THREE,three\n4,KEY_NOT_FOUND,Key value not found\n"
    "5,FIVE,five\n6,SIX,six\n";

TEST_F(GitRepository, DiffAndLogShowRecordsAsText) {
  Commit(BaseRows, "base");
  ASSERT_EQ(Write("1,ONE,one\n2,TWO,two\n3,THREE,three\n4,KEY_NOT_FOUND,Key not found\n"
                  "6,SIX,six\n30,THIRTY,new\n"),
            0);
  // The working tree's file, and git's copy of the committed one.
  const ProgramResult diff = Git({"diff"});
  EXPECT_EQ(diff.exitStatus, 0) << diff.err;
  EXPECT_EQ(diff.out.find("Binary files"), std::string::npos) << diff.out;
  for (const char* line :
       {"\n-4,KEY_NOT_FOUND,Key value not found\r\n", "\n+4,KEY_NOT_FOUND,Key not found\r\n",
        "\n-5,FIVE,five\r\n", "\n+30,THIRTY,new\r\n", "\n 6,SIX,six\r\n"})
    EXPECT_NE(diff.out.find(line), std::string::npos) << line << diff.out;
  ASSERT_EQ(Git({"commit", "-q", "-am", "second"}).exitStatus, 0);

  // Two committed versions, each read from a copy in git's temporary folder.
  const ProgramResult log = Git({"log", "-p"});
  EXPECT_EQ(log.exitStatus, 0) << log.err;
  for (const char* line : {"\n+4,KEY_NOT_FOUND,Key not found\r\n", "\n+30,THIRTY,new\r\n",
                           "\n+1,ONE,one\r\n", "\n+number,name,text\r\n"})
    EXPECT_NE(log.out.find(line), std::string::npos) << line << log.out;
  ExpectNothingLeftOver();
}

TEST_F(GitRepository, BranchesThatChangedDifferentRecordsMergeCleanly) {
  // Theirs changes 2, deletes 5 and adds 30; ours changes 4, deletes 6,
  // adds 10, and makes their change to 2 too.
  Branch(BaseRows,
         "1,ONE,one\n2,TWO,theirs changed two\n3,THREE,three\n4,KEY_NOT_FOUND,Key value not found\n"
         "6,SIX,six\n30,THIRTY,theirs added\n",
         "1,ONE,one\n2,TWO,theirs changed two\n3,THREE,three\n4,KEY_NOT_FOUND,Key not found\n"
         "5,FIVE,five\n10,TEN,ours added\n");
  const ProgramResult merge = Git({"merge", "--no-edit", "colleague"});
  EXPECT_EQ(merge.exitStatus, 0) << merge.out << merge.err;
  EXPECT_EQ(merge.err.find("errfile"), std::string::npos) << merge.err;
  EXPECT_EQ(Exported(),
            "number,name,text\r\n1,ONE,one\r\n2,TWO,theirs changed two\r\n3,THREE,three\r\n"
            "4,KEY_NOT_FOUND,Key not found\r\n10,TEN,ours added\r\n30,THIRTY,theirs added\r\n");
  EXPECT_EQ(Errfile({"check", File()}).out, "6 records, 0 problems\n");
  // The merge is committed: HEAD has two parents and the tree is clean.
  EXPECT_EQ(Git({"rev-list", "--parents", "-n", "1", "HEAD"}).out.size(), 3 * 41u);
  ExpectNothingLeftOver();
}

TEST_F(GitRepository, TheSameRecordChangedOnBothBranchesIsAConflictGitReports) {
  Branch(BaseRows,
         "1,ONE,one\n2,TWO,two\n3,THREE,three\n4,KEY_NOT_FOUND,The key is missing\n"
         "5,FIVE,five\n6,SIX,six\n30,THIRTY,theirs added\n",
         "1,ONE,one\n2,TWO,two\n3,THREE,three\n4,KEY_NOT_FOUND,Key not found\n5,FIVE,five\n"
         "6,SIX,six\n");
  const ProgramResult merge = Git({"merge", "--no-edit", "colleague"});
  EXPECT_EQ(merge.exitStatus, 1);
  EXPECT_NE(merge.out.find("CONFLICT (content): Merge conflict in app.ERR"), std::string::npos)
      << merge.out;
  EXPECT_NE(merge.err.find("errfile: conflict at 4: changed differently on both sides; ours is "
                           "kept\n"
                           "errfile:   ours   name: KEY_NOT_FOUND\n"
                           "errfile:          text: Key not found\n"
                           "errfile:   theirs name: KEY_NOT_FOUND\n"
                           "errfile:          text: The key is missing\n"),
            std::string::npos)
      << merge.err;
  EXPECT_EQ(Git({"status", "--porcelain"}).out, "UU app.ERR\n");
  // Ours is kept at the conflict; their one-sided change is in.
  const std::string merged = Exported();
  EXPECT_NE(merged.find("\r\n4,KEY_NOT_FOUND,Key not found\r\n"), std::string::npos) << merged;
  EXPECT_NE(merged.find("\r\n30,THIRTY,theirs added\r\n"), std::string::npos) << merged;

  // Settled with errfile, the merge is committed like any other.
  ASSERT_EQ(Errfile({"set", File(), "4", "--text", "Key not found (settled)"}).exitStatus, 0);
  ASSERT_EQ(Git({"add", "app.ERR"}).exitStatus, 0);
  EXPECT_EQ(Git({"commit", "-q", "--no-edit"}).exitStatus, 0);
  EXPECT_NE(Git({"show", "--textconv", "HEAD:app.ERR"})
                .out.find("4,KEY_NOT_FOUND,Key not found (settled)\r\n"),
            std::string::npos);
  ExpectNothingLeftOver();
}

std::string ProcessState(pid_t pid) {
  // The state follows the command name's closing parenthesis.
  const std::string stat = testsupport::ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? "" : stat.substr(close + 2, 1);
}

std::vector<std::string> CommandLineOf(pid_t pid) {
  const std::string raw = testsupport::ReadAll("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> words;
  std::string word;
  for (char c : raw) {
    if (c != '\0') {
      word += c;
    } else {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The driver is stopped in the middle of writing its commit to the journal
// (before the first, the third and the forty-first write), looked at, and
// killed with SIGKILL; git then takes OURS, which must be our side as it
// was, whole.
TEST_F(GitRepository, TheDriverKilledInTheMiddleOfItsCommitLeavesOursAsItWas) {
  // Their change to 200 records of 984 bytes takes some fifty pages, and
  // twice as many writes to the journal.
  std::string base, theirs;
  for (int n = 1; n <= 600; ++n) {
    const std::string number = std::to_string(n);
    base += number + ",N" + number + ",b\n";
    theirs += number + ",N" + number + (n <= 200 ? ",t\n" : ",b\n");
  }
  Branch(base, theirs, base + "700,OURS,added\n");
  const std::string ours = Exported();

  const std::string pidFile = dir_.File("stopped.pid");
  for (const char* stopAt : {"1", "3", "41"}) {
    SCOPED_TRACE(std::string("stopped before WAL write ") + stopAt);
    std::filesystem::remove(pidFile);
    ProgramResult merge;
    std::thread git([&] {
      merge =
          Git({"merge", "--no-edit", "colleague"},
              {"LD_PRELOAD=" STOP_AT_WAL_WRITE_LIBRARY,
               std::string("VELLUMCRAFT_STOP_AT_WAL_WRITE=") + stopAt,
               "VELLUMCRAFT_STOPPED_PID_FILE=" + pidFile, "ASAN_OPTIONS=verify_asan_link_order=0"});
    });
    pid_t driver = 0;
    for (int wait = 0; wait < 2000 && driver == 0; ++wait) {
      std::ifstream(pidFile) >> driver;
      if (driver == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(driver, 0) << "the driver never reached the write";
    if (driver != 0) {
      for (int wait = 0; wait < 1000 && ProcessState(driver) != "T"; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(ProcessState(driver), "T");
      // errfile merge %O %A %B, run in the repository's top folder; a
      // reader meanwhile sees our side as it was.
      const std::vector<std::string> words = CommandLineOf(driver);
      EXPECT_EQ(words.size(), 5u);
      if (words.size() == 5) {
        EXPECT_EQ(words[1], "merge");
        EXPECT_EQ(Errfile({"export", dir_.File("repo/" + words[3]), "--format", "csv"}).out, ours);
      }
      kill(driver, SIGKILL);
    }
    git.join();
    EXPECT_EQ(merge.exitStatus, 1) << merge.out << merge.err;
    EXPECT_NE(merge.out.find("CONFLICT (content): Merge conflict in app.ERR"), std::string::npos)
        << merge.out << merge.err;
    EXPECT_EQ(Exported(), ours);
    EXPECT_EQ(Errfile({"check", File()}).out, "601 records, 0 problems\n");
    ASSERT_EQ(Git({"merge", "--abort"}).exitStatus, 0);
    // The killed driver's journal, beside the copy git has removed.
    ASSERT_EQ(Git({"clean", "-fqx"}).exitStatus, 0);
  }

  // Not stopped, the same merge is clean.
  const ProgramResult merge = Git({"merge", "--no-edit", "colleague"});
  EXPECT_EQ(merge.exitStatus, 0) << merge.out << merge.err;
  const std::string merged = Exported();
  EXPECT_NE(merged.find("\r\n200,N200,t\r\n201,N201,b\r\n"), std::string::npos);
  EXPECT_NE(merged.find("\r\n700,OURS,added\r\n"), std::string::npos);
  ExpectNothingLeftOver();
}

}  // namespace
