// The built errfile making a file hold exactly the records of an input:
// import --mirror.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "errorfile/error_record.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_child.h"
#include "tool/tool_file.h"

namespace {

using testsupport::ProgramResult;
using testsupport::ReadAll;
using testsupport::TerminalChild;

class Versions : public testing::Test {
 protected:
  ProgramResult Run(std::vector<std::string> args, const std::string& input = "",
                    const testsupport::ChildSetting& setting = {}) {
    args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
    return testsupport::RunProgram(args, input, setting);
  }

  // A new file of the CSV rows ("4,KEY,text").
  std::string Make(const std::string& name, const std::string& rows) {
    const std::string path = dir_.File(name);
    EXPECT_EQ(Run({"new", path}).exitStatus, 0);
    const ProgramResult imported = Run({"import", path, "-"}, "number,name,text\n" + rows);
    EXPECT_EQ(imported.exitStatus, 0) << imported.err;
    return path;
  }

  std::string Rows(const std::string& path) {
    const std::string csv = Run({"export", path}).out;
    std::string rows;
    for (char c : csv.substr(csv.find('\n') + 1))
      if (c != '\r') rows += c;
    return rows;
  }

  testsupport::TempDir dir_;
};

TEST_F(Versions, MirrorLeavesExactlyTheInputsRecords) {
  const std::string path =
      Make("app.err", "-5,MINUS,m\n1,ONE,one\n2,TWO,two\n3,THREE,three\n32767,TOP,top\n");
  const std::string input = dir_.File("in.csv");
  std::ofstream(input) << "number,name,text\n2,TWO,changed\n3,THREE,three\n8,EIGHT,new\n";
  const ProgramResult mirrored = Run({"import", "--mirror", path, input});
  EXPECT_EQ(mirrored.exitStatus, 0) << mirrored.err;
  EXPECT_EQ(Rows(path), "2,TWO,changed\n3,THREE,three\n8,EIGHT,new\n");

  // Refused input changes nothing, deletions included.
  const std::string before = ReadAll(path);
  std::ofstream(input) << "number,name,text\n2,TWO,kept\n70000,BIG,out of range\n";
  const ProgramResult refused = Run({"import", "--mirror", path, input});
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_NE(refused.err.find("in.csv:3: number '70000'"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("nothing was written"), std::string::npos);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(Rows(path), "2,TWO,changed\n3,THREE,three\n8,EIGHT,new\n");

  // An input without rows empties the file.
  std::ofstream(input) << "number,name,text\n";
  EXPECT_EQ(Run({"import", "--mirror", path, input}).exitStatus, 0);
  EXPECT_EQ(Rows(path), "");
}

}  // namespace
