// errfile as a Unix tool behaves: help by command, and every output,
// help's too, checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/tool/errfile_fixture.h"

namespace {

using testsupport::ProgramResult;
using ErrfileManners = tooltest::Errfile;

const std::vector<std::string> CommandNames = {"new",    "list",   "show",  "set", "delete",
                                               "export", "import", "check", "help"};

TEST_F(ErrfileManners, HelpShowsACommandsHelpOrTheList) {
  for (const std::string& command : CommandNames) {
    const ProgramResult help = Run({"help", command});
    EXPECT_EQ(help.exitStatus, 0) << command << help.err;
    EXPECT_EQ(help.out, Run({command, "--help"}).out) << command;
    EXPECT_NE(help.out.find("Usage: errfile " + command), std::string::npos) << help.out;
  }
  const ProgramResult list = Run({"help"});
  EXPECT_EQ(list.exitStatus, 0);
  EXPECT_EQ(list.out, Run({"--help"}).out);
  EXPECT_NE(list.out.find("import "), std::string::npos);
  const ProgramResult unknown = Run({"help", "frobnicate"});
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_EQ(unknown.err,
            "errfile: unknown command 'frobnicate'\nerrfile: commands: new, list, show, set, "
            "delete, export, import, check, help (errfile --help)\n");
  EXPECT_EQ(unknown.out, "");
}

// Help and the version are output as any other: into a full or closed
// standard output they fail, said, with the status of output that could
// not be written.
TEST_F(ErrfileManners, HelpAndVersionIntoAFullOrClosedOutputFail) {
  const struct {
    const char* output;
    const char* why;
  } outputs[] = {{"/dev/full", "No space left on device"}, {"closed", "Bad file descriptor"}};
  const std::vector<std::vector<std::string>> commands = {
      {"--help"}, {"-V"},           {"--version"},         {"import", "--help"},
      {"help"},   {"help", "list"}, {"--bash-completion"},
  };
  for (const auto& output : outputs) {
    for (const auto& command : commands) {
      const ProgramResult result = RunWithOutput(command, output.output);
      EXPECT_EQ(result.exitStatus, 2) << command[0] << " > " << output.output;
      EXPECT_EQ(result.err,
                std::string("errfile: cannot write standard output: ") + output.why + "\n")
          << command[0] << " > " << output.output;
    }
  }
}

TEST_F(ErrfileManners, AnExportIntoAFolderSaysItIsOne) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "ONE"}).exitStatus, 0);
  std::filesystem::create_directories(dir_.File("adir"));
  for (const std::string& output :
       {dir_.File("adir/"), dir_.File("adir"), dir_.File("missing/"), dir_.File("adir/.")}) {
    const ProgramResult result = Run({"export", path, "-o", output, "--format", "csv"});
    EXPECT_EQ(result.exitStatus, 2) << output;
    EXPECT_EQ(result.err,
              "errfile: cannot write " + output + ": the output is a folder; name a file in it\n");
  }
  EXPECT_TRUE(tooltest::Entries(dir_.File("adir")).empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
}

}  // namespace
