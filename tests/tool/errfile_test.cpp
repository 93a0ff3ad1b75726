// The built errfile program on real files: exit statuses, output, and the
// file afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "errorfile/error_record.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tool/error_file.h"

namespace {

using testsupport::ProgramResult;

class Errfile : public testing::Test {
 protected:
  ProgramResult Run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
    return testsupport::RunProgram(args, input);
  }

  // Every record of a file, as stored, in number order.
  static std::vector<std::vector<std::uint8_t>> Records(const std::string& path) {
    std::vector<std::vector<std::uint8_t>> records;
    ErrorFile file(path);
    EXPECT_TRUE(file.Open(true));
    for (bool more = file.First(); more; more = file.Next()) {
      records.emplace_back(file.Raw().begin(), file.Raw().end());
    }
    EXPECT_TRUE(file.AtEnd());
    return records;
  }

  std::string NewFile(const std::string& name = "t.err") {
    const std::string path = dir_.File(name);
    EXPECT_EQ(Run({"new", path}).exitStatus, 0);
    return path;
  }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::TempDir dir_;
};

TEST_F(Errfile, NewRefusesAnExistingFileAndLeavesItAlone) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "4", "--name", "KEY", "--text", "kept"}).exitStatus, 0);
  const std::string before = Slurp(path);
  const ProgramResult again = Run({"new", path});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.err.find("Btrieve Error # 59 - File already exists\nBtrieve Opcode # 14 - "
                           "Create file\n"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(Slurp(path), before);
  EXPECT_EQ(Records(path).size(), 1u);
}

TEST_F(Errfile, SetShowListAndDelete) {
  const std::string path = NewFile();
  EXPECT_EQ(Run({"set", path, "4", "--name", "KEY_NOT_FOUND", "--text", "Key value not found"})
                .exitStatus,
            0);
  EXPECT_EQ(Run({"set", path, "-7", "--name", "MINUS", "--text", "two\r\nlines\n"}).exitStatus, 0);
  // Only the fields given change.
  EXPECT_EQ(Run({"set", path, "4", "--text", "changed"}).exitStatus, 0);

  const ProgramResult list = Run({"list", path});
  EXPECT_EQ(list.exitStatus, 0);
  EXPECT_EQ(list.out, "-7\tMINUS\n4\tKEY_NOT_FOUND\n");
  EXPECT_EQ(Run({"show", path, "4"}).out, "KEY_NOT_FOUND\nchanged\n");
  EXPECT_EQ(Run({"show", path, "-7"}).out, "MINUS\ntwo lines \n");

  const ProgramResult missing = Run({"show", path, "5"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_NE(missing.err.find("Btrieve Error # 4 - Key value not found"), std::string::npos);
  EXPECT_TRUE(missing.out.empty());

  EXPECT_EQ(Run({"delete", path, "4"}).exitStatus, 0);
  EXPECT_EQ(Run({"delete", path, "4"}).exitStatus, 1);
  EXPECT_EQ(Run({"list", path}).out, "-7\tMINUS\n");
}

TEST_F(Errfile, SetRefusesWhatBreaksTheRulesAndWritesNothing) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "ONE"}).exitStatus, 0);
  const std::string before = Slurp(path);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } rows[] = {
      {{"1", "--name", std::string(81, 'n')}, "name is 81 characters long, at most 80"},
      {{"1", "--text", std::string(901, 't')}, "text is 901 characters long, at most 900"},
      {{"1", "--name", "check \xE2\x9C\x93"}, "name holds a character"},
      {{"1", "--text", "\xFF\xFE"}, "text holds a character"},
      {{"1", "--name", "two\nlines"}, "name holds a line break"},
      {{"40000", "--name", "big"}, "number '40000' is not a signed 16-bit integer"},
      {{"12a", "--name", "x"}, "number '12a'"},
      {{"", "--name", "x"}, "number ''"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"set", path};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitStatus, 3) << row.message;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(Slurp(path), before);
  // The limits themselves are fine, and Windows-1252 characters fit.
  EXPECT_EQ(Run({"set", path, "2", "--name", std::string(80, 'n'), "--text",
                 std::string(899, 't') + "\xE2\x82\xAC"})
                .exitStatus,
            0);
}

TEST_F(Errfile, ExportThenImportGivesBackTheSameRecords) {
  const std::string path = NewFile();
  const std::vector<std::vector<std::string>> sets = {
      {"-32768", "--name", "LOWEST", "--text", "first of all"},
      {"0", "--name", "", "--text", ""},
      {"4", "--name", "Key, \"quoted\"", "--text", "a, b; \"c\""},
      {"31", "--name", "caf\xC3\xA9 \xE2\x82\xAC", "--text", "\xC2\x81\xC2\x8D tab\there"},
      {"32767", "--name", std::string(80, 'N'), "--text", std::string(900, 'T')},
  };
  for (const auto& set : sets) {
    std::vector<std::string> args = {"set", path};
    args.insert(args.end(), set.begin(), set.end());
    ASSERT_EQ(Run(args).exitStatus, 0) << set[0];
  }
  for (const char* format : {"csv", "json"}) {
    const std::string exported = dir_.File(std::string("out.") + format);
    ASSERT_EQ(Run({"export", path, "--format", format, "-o", exported}).exitStatus, 0);
    const std::string copy = NewFile(std::string("copy-") + format + ".err");
    const ProgramResult imported = Run({"import", copy, exported});
    ASSERT_EQ(imported.exitStatus, 0) << imported.err;
    EXPECT_EQ(Records(copy), Records(path)) << format;
  }
  // Standard input and output stand in for '-'.
  const ProgramResult csv = Run({"export", path});
  const std::string piped = NewFile("piped.err");
  EXPECT_EQ(Run({"import", piped, "-", "--format", "csv"}, csv.out).exitStatus, 0);
  EXPECT_EQ(Records(piped), Records(path));
}

TEST_F(Errfile, ImportChecksEveryRowFirstAndWritesAllOrNothing) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "7", "--name", "SEVEN"}).exitStatus, 0);
  const std::string before = Slurp(path);
  const std::string csv =
      "number,name,text\r\n"
      "1,ONE,fine\r\n"
      "2,TWO,\"spans\r\ntwo lines\"\r\n"
      "1,AGAIN,duplicate\r\n"
      "70000,BIG,out of range\r\n"
      "7,SEVEN,already there\r\n";
  const std::string input = dir_.File("in.csv");
  std::ofstream(input, std::ios::binary) << csv;
  const ProgramResult refused = Run({"import", path, input});
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_NE(refused.err.find("in.csv:5: number 1 is already on line 2"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("in.csv:6: number '70000'"), std::string::npos);
  EXPECT_NE(refused.err.find("in.csv:7: number 7 is already in the file"), std::string::npos);
  EXPECT_NE(refused.err.find("nothing was written"), std::string::npos);
  EXPECT_EQ(Slurp(path), before);

  const std::string good = dir_.File("good.json");
  std::ofstream(good) << "[{\"number\": 7, \"name\": \"SEVEN\", \"text\": \"replaced\"},\n"
                         " {\"number\": 8, \"name\": \"EIGHT\", \"text\": \"new\"}]\n";
  EXPECT_EQ(Run({"import", path, good}).exitStatus, 3);
  EXPECT_EQ(Run({"import", path, good, "--replace"}).exitStatus, 0);
  EXPECT_EQ(Run({"show", path, "7"}).out, "SEVEN\nreplaced\n");
  EXPECT_EQ(Run({"list", path}).out, "7\tSEVEN\n8\tEIGHT\n");
}

TEST_F(Errfile, CHeaderReportsTheNamesItChanged) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "DUP"}).exitStatus, 0);
  ASSERT_EQ(Run({"set", path, "2", "--name", "DUP"}).exitStatus, 0);
  ASSERT_EQ(Run({"set", path, "3", "--name", "not valid"}).exitStatus, 0);
  const ProgramResult header = Run({"export", path, "--format", "c-header"});
  EXPECT_EQ(header.exitStatus, 0);
  EXPECT_NE(header.out.find("#define DUP 1\n#define DUP_2 2\n#define not_valid 3\n"),
            std::string::npos)
      << header.out;
  EXPECT_NE(header.err.find("renamed 2: \"DUP\" -> DUP_2"), std::string::npos);
  EXPECT_NE(header.err.find("renamed 3: \"not valid\" -> not_valid"), std::string::npos);
}

// A record that this system did not write: written here through the record
// file layer with the name's length byte and the text's zero broken.
TEST_F(Errfile, CheckNamesEachProblem) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "GOOD", "--text", "fine"}).exitStatus, 0);
  EXPECT_EQ(Run({"check", path}).out, "1 record, 0 problems\n");
  {
    ErrorFile file(path);
    ASSERT_TRUE(file.Open(false));
    ErrorRecord values{2, "BAD", "x"};
    ASSERT_TRUE(file.Insert(values));
    ASSERT_TRUE(file.Read(2));
    auto* raw = file.Records().DataBuffer();
    raw[ErrorRecord::NameOffset] = 90;
    std::fill(raw + ErrorRecord::TextOffset, raw + ErrorRecordLength, std::uint8_t{'y'});
    raw[ErrorRecord::TextOffset + 5] = '\n';
    file.Records().Update();
    ASSERT_EQ(file.Status(), 0);
  }
  const ProgramResult check = Run({"check", path});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_NE(check.out.find("2: the name's length byte is 90, above 80"), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("2: the text has no ending zero"), std::string::npos);
  EXPECT_NE(check.out.find("2: the text holds a line break"), std::string::npos);
  EXPECT_NE(check.out.find("2 records, 3 problems"), std::string::npos);
  // The foreign record still shows, cut to what the fields hold.
  const ProgramResult show = Run({"show", path, "2"});
  EXPECT_EQ(show.exitStatus, 0);
  EXPECT_EQ(show.out.size(), 80u + 1u + 900u + 1u);
}

TEST_F(Errfile, CheckRunsTheStorageCheck) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "ONE"}).exitStatus, 0);
  ASSERT_EQ(Run({"set", path, "2", "--name", "TWO"}).exitStatus, 0);
  // A stored key that no longer agrees with its record, as damage leaves it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "UPDATE records SET k0 = x'7FFF' WHERE id = 1", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  const ProgramResult check = Run({"check", path});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_NE(check.out.find(path + ": record 1: key 0 does not match its bytes"), std::string::npos)
      << check.out;
}

TEST_F(Errfile, UsageAndFileProblems) {
  const std::string longPath = dir_.File(std::string(250, 'p') + ".err");
  const struct {
    std::vector<std::string> args;
    int exitStatus;
    const char* message;
  } rows[] = {
      {{}, 2, "A subcommand is required"},
      {{"frobnicate"}, 2, ""},
      {{"show", dir_.File("x.err")}, 2, "NUMBER is required"},
      {{"new", longPath}, 2, "path is longer than 254 characters"},
      {{"list", dir_.File("missing.err")}, 1, "Btrieve Error # 12 - File not found"},
      {{"export", dir_.File("x.err"), "--format", "xml"}, 2, ""},
  };
  for (const auto& row : rows) {
    const ProgramResult result = Run(row.args);
    EXPECT_EQ(result.exitStatus, row.exitStatus) << (row.args.empty() ? "" : row.args[0]);
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
  std::ofstream(dir_.File("text.err")) << "not an error-message file\n";
  const ProgramResult foreign = Run({"check", dir_.File("text.err")});
  EXPECT_EQ(foreign.exitStatus, 1);
  EXPECT_NE(foreign.err.find("Btrieve Error # 30"), std::string::npos) << foreign.err;
  for (const char* command :
       {"new", "list", "show", "set", "delete", "export", "import", "check"}) {
    const ProgramResult help = Run({command, "--help"});
    EXPECT_EQ(help.exitStatus, 0) << command;
    EXPECT_NE(help.out.find("FILE"), std::string::npos) << command;
  }
}

}  // namespace
