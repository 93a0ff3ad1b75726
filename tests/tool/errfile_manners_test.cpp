// errfile as a Unix tool behaves: help by command, a bash completion that
// keeps file names whole, and an output that is a folder named as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "errorfile/formats.h"
#include "tests/support/run_program.h"
#include "tests/tool/errfile_fixture.h"

namespace {

using testsupport::ProgramResult;
using ErrfileManners = tooltest::Errfile;

// The loop below covers the commands named here, so a new one must be added by hand, and also to
// the expected error message and completion replies, which spell the list out in this order.
const std::vector<std::string> CommandNames = {"new",    "list",   "show",   "set",
                                               "delete", "export", "import", "check",
                                               "lint",   "diff",   "merge",  "help"};

TEST_F(ErrfileManners, HelpShowsACommandsHelpOrTheList) {
  for (const std::string& command : CommandNames) {
    const ProgramResult help = Run({"help", command});
    EXPECT_EQ(help.exitStatus, 0) << command << help.err;
    // The two ways to ask are compared with each other, so help may be reworded freely as long as
    // both give the same text; the usage line is the one part pinned down.
    EXPECT_EQ(help.out, Run({command, "--help"}).out) << command;
    EXPECT_NE(help.out.find("Usage: errfile " + command), std::string::npos) << help.out;
  }
  const ProgramResult list = Run({"help"});
  EXPECT_EQ(list.exitStatus, 0);
  EXPECT_EQ(list.out, Run({"--help"}).out);
  EXPECT_NE(list.out.find("import "), std::string::npos);
  const ProgramResult unknown = Run({"help", "frobnicate"});
  EXPECT_EQ(unknown.exitStatus, 2);
  // The complaint goes to the error output with status 2, and standard output stays empty, so a
  // pipe reading the help gets nothing by mistake.
  EXPECT_EQ(unknown.err,
            "errfile: unknown command 'frobnicate'\nerrfile: commands: new, list, show, set, "
            "delete, export, import, check, lint, diff, merge, help (errfile --help)\n");
  EXPECT_EQ(unknown.out, "");
}

// Runs the completion that errfile prints in a real bash, without a terminal: SetUp saves the
// script, and Replies fills in the variables bash would set, calls the function and prints what it
// put in COMPREPLY.
class Completion : public ErrfileManners {
 protected:
  void SetUp() override {
    const ProgramResult made = Run({"--bash-completion"});
    ASSERT_EQ(made.exitStatus, 0);
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before a bash reads it.
    std::ofstream(script_) << made.out;
  }

  // The replies for the words typed so far, one a line, as bash has them
  // when the last word is being completed in folder.
  std::string Replies(const std::string& words, const std::string& folder = "") {
    // The words become a bash array, and a trailing blank adds an empty last word, since the user
    // has then begun a new one: "errfile ex" completes "ex", "errfile " completes "", both at
    // index 1. The words and the script's path are put between single quotes, so neither may
    // contain one.
    const std::string code =
        "source '" + script_ + "'; COMP_WORDS=(" + words + "); [[ '" + words +
        "' == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _errfile; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"";
    testsupport::ChildSetting setting;
    setting.folder = folder;
    const ProgramResult result = testsupport::RunProgram({"/bin/bash", "-c", code}, "", setting);
    // Anything bash complains about fails the test, even when the replies happen to be right.
    EXPECT_EQ(result.err, "") << words;
    return result.out;
  }

  // Built from dir_, which belongs to the base class and so exists before this member is
  // initialised.
  std::string script_ = dir_.File("errfile.bash");
};

TEST_F(Completion, CommandsOptionsAndTheirValues) {
  std::string writable;
  for (const std::string& name : WritableFormatNames())
    writable += (writable.empty() ? "" : " ") + name;
  const struct {
    const char* words;
    std::string replies;  // one a line
  } rows[] = {
      {"errfile ex", "export"},
      {"errfile ",
       "new list show set delete export import check lint diff merge help -V --version --help"},
      {"errfile merge b.err o.err t.err -", "-h --help -o --output"},
      {"errfile import f.err in.csv --m", "--mirror"},
      {"errfile -", "-V --version --help"},
      {"errfile export f.err --fo", "--format"},
      {"errfile export f.err --format ", writable},
      {"errfile export f.err --pre", "--prefix"},
      {"errfile export f.err --offset ", ""},
      {"errfile lint f.err --", "--help --against"},
      {"errfile import f.err in.json --format j", "json"},
      // bash parts --format=j at the '=' into three words.
      {"errfile export f.err --format = j", "json"},
      {"errfile export f.err --format =", writable},
      {"errfile import f.err in.csv --separator ", ", ; tab | :"},
      {"errfile export f.err --separator = t", "tab"},
      {"errfile import f.err in.csv --d", "--dry-run"},
      {"errfile set f.err 1 --", "--help --name --text"},
      {"errfile help ", "new list show set delete export import check lint diff merge"},
      {"errfile help im", "import"},
  };
  for (const auto& row : rows) {
    std::string expected = row.replies;
    // The table parts replies by blanks, so no single reply there may contain one: ", ; tab | :"
    // stands for five lines. Nothing is sorted, so the order of the replies is checked too.
    std::replace(expected.begin(), expected.end(), ' ', '\n');
    // With no replies the shell's printf still runs its format once, on an empty argument, which
    // is why "none" is a lone line end and not empty output.
    EXPECT_EQ(Replies(row.words), expected.empty() ? "\n" : expected + "\n") << row.words;
  }
}

TEST_F(Completion, AFileNameWithBlanksIsOneWord) {
  const std::filesystem::path folder = dir_.Path() / "files";
  std::filesystem::create_directories(folder);
  // Names that break careless shell code: splitting at blanks would cut the first two into pieces,
  // a double blank could shrink to one, and an unquoted star could expand. other.err does not
  // start with "my" and must not be offered.
  for (const char* name : {"my file.ERR", "my  two*blanks.err", "myself.err", "other.err"})
    std::ofstream(folder / name) << "";
  for (const char* words :
       {"errfile list my", "errfile import x.err my", "errfile export x.err -o my"}) {
    std::vector<std::string> replies;
    const std::string out = Replies(words, folder.string());
    // Split at line ends and not at blanks, so a name that bash had cut up would show as several
    // replies.
    for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos;
         start = end + 1)
      replies.push_back(out.substr(start, end - start));
    // The order in which files are found is not part of the test, so both sides are compared
    // sorted.
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies,
              (std::vector<std::string>{"my  two*blanks.err", "my file.ERR", "myself.err"}))
        << words;
  }
}

TEST_F(ErrfileManners, AnExportIntoAFolderSaysItIsOne) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "ONE"}).exitStatus, 0);
  std::filesystem::create_directories(dir_.File("adir"));
  // Both an existing folder and a missing one that its trailing slash marks as a folder are
  // refused. The format is given because these names have no extension to tell it, and that would
  // be an error of its own.
  for (const std::string& output :
       {dir_.File("adir/"), dir_.File("adir"), dir_.File("missing/"), dir_.File("adir/.")}) {
    const ProgramResult result = Run({"export", path, "-o", output, "--format", "csv"});
    EXPECT_EQ(result.exitStatus, 2) << output;
    EXPECT_EQ(result.err,
              "errfile: cannot write " + output + ": the output is a folder; name a file in it\n");
  }
  // The refusal comes without side effects: no file inside the existing folder, and the missing
  // one is not created.
  EXPECT_TRUE(tooltest::Entries(dir_.File("adir")).empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
}

}  // namespace
