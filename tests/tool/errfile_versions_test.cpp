// The built errfile comparing, merging and mirroring files: diff's lines
// and exit statuses, the stable CSV form, merge into another file, import
// --mirror.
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

// Runs errfile's diff, export, import and merge on small files and checks what they print, return
// and leave on disk. Make turns CSV rows into a file through new and import, and Rows turns a file
// back into rows through export, so a test can state its input and its expected result in one
// form. Where a file must stay untouched, ReadAll compares its raw bytes, which is stricter than
// equal rows.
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
    // The "-" makes import read standard input, where the header line is put before the caller's
    // rows.
    const ProgramResult imported = Run({"import", path, "-"}, "number,name,text\n" + rows);
    EXPECT_EQ(imported.exitStatus, 0) << imported.err;
    return path;
  }

  std::string Rows(const std::string& path) {
    const std::string csv = Run({"export", path}).out;
    std::string rows;
    // Drops the header line and the carriage returns of export's CRLF line ends, so the result
    // compares with rows written with plain newlines. A file without records gives an empty
    // string.
    for (char c : csv.substr(csv.find('\n') + 1))
      if (c != '\r') rows += c;
    return rows;
  }

  testsupport::TempDir dir_;
};

TEST_F(Versions, DiffPrintsEachDifferingNumberAndAnswersAsDiffDoes) {
  // Between the two files, 3 is in the first alone, 4 differs in name, 5 in text, 6 in nothing,
  // and 30 is in the second alone.
  const std::string a = Make("a.err",
                             "3,OLD,gone\n4,KEY_NOT_FOUND,Key value not found\n5,FIVE,five\n"
                             "6,SAME,same\n");
  const std::string b = Make("b.err",
                             "4,KEY_MISSING,Key value not found\n5,FIVE,5\n6,SAME,same\n"
                             "30,NEW,added\n");
  const ProgramResult differ = Run({"diff", a, b});
  EXPECT_EQ(differ.exitStatus, 1) << differ.err;
  // Lines come in the order of the numbers, with - for a record gone, + for one added and ~ for
  // one changed. A changed record is headed by its new name, here KEY_MISSING, and just the field
  // that differs follows; 6 is not mentioned.
  EXPECT_EQ(differ.out,
            "-3 OLD\n"
            "~4 KEY_MISSING\n"
            "  name -KEY_NOT_FOUND\n"
            "       +KEY_MISSING\n"
            "~5 FIVE\n"
            "  text -five\n"
            "       +5\n"
            "+30 NEW\n");
  EXPECT_EQ(differ.err, "");

  const ProgramResult same = Run({"diff", a, a});
  EXPECT_EQ(same.exitStatus, 0);
  EXPECT_EQ(same.out, "");

  std::ofstream(dir_.File("text.err")) << "not an error-message file\n";
  const struct {
    std::string other;
    std::string told;
  } troubles[] = {
      {dir_.File("missing.err"), "Btrieve Error # 12"},
      {dir_.File("text.err"), "errfile: not an error-message file: " + dir_.File("text.err") +
                                  ": not a file of the record manager\n"},
  };
  for (const auto& trouble : troubles) {
    const ProgramResult result = Run({"diff", a, trouble.other});
    // Status 2 keeps trouble apart from 1, which means that the files differ.
    EXPECT_EQ(result.exitStatus, 2) << trouble.other;
    EXPECT_NE(result.err.find(trouble.told), std::string::npos) << result.err;
    // Nothing may reach stdout, where a script could take it for a difference.
    EXPECT_EQ(result.out, "");
  }
  const ProgramResult usage = Run({"diff", a});
  EXPECT_EQ(usage.exitStatus, 2);
}

// A name another program wrote with an escape sequence in it.
TEST_F(Versions, DiffShowsControlsVisibleAndColoursOnlyOnATerminal) {
  const std::string a = Make("a.err", "1,ONE,one\n2,TWO,two\n");
  const std::string b = Make("b.err", "2,TWO,changed\n");
  {
    // The record is inserted through ToolFile itself, and the block ends the object's life before
    // errfile runs on the same file.
    ToolFile file(b);
    ASSERT_TRUE(file.Open(false));
    ASSERT_TRUE(file.Insert(ErrorRecord{9, "A\x1b[2JB", ""}));
  }
  const ProgramResult piped = Run({"diff", a, b});
  // The escape byte of the name comes out as the four characters \x1b, and into a pipe no colour
  // codes are written.
  EXPECT_EQ(piped.out, "-1 ONE\n~2 TWO\n  text -two\n       +changed\n+9 A\\x1b[2JB\n");

  // An empty NO_COLOR counts as not set, so colours are expected; naming it here also overrides a
  // value from the caller's environment.
  TerminalChild coloured({testsupport::BuiltProgram("errfile"), "diff", a, b},
                         testsupport::OnTerminal::Output,
                         testsupport::ChildSetting::Adding({"TERM=xterm", "NO_COLOR="}));
  EXPECT_EQ(coloured.Wait(), 1);
  // Red (31) marks what is gone, green (32) what is new and yellow (33) a changed record. The
  // colour codes are real escape bytes, while the one in the name stays spelled out even on a
  // terminal.
  for (const char* piece : {"\x1b[31m-1 ONE\x1b[m", "\x1b[33m~2 TWO\x1b[m", "\x1b[31m-two\x1b[m",
                            "\x1b[32m+changed\x1b[m", "\x1b[32m+9 A\\x1b[2JB\x1b[m"})
    EXPECT_NE(coloured.Terminal().find(piece), std::string::npos) << piece << coloured.Terminal();

  TerminalChild plain({testsupport::BuiltProgram("errfile"), "diff", a, b},
                      testsupport::OnTerminal::Output,
                      testsupport::ChildSetting::Adding({"TERM=xterm", "NO_COLOR=1"}));
  EXPECT_EQ(plain.Wait(), 1);
  EXPECT_EQ(plain.Terminal().find("\x1b["), std::string::npos) << plain.Terminal();
}

// The form textconv shows and the man page promises: these bytes, always.
TEST_F(Versions, TheCsvExportIsTheStableForm) {
  const std::string path = dir_.File("app.err");
  ASSERT_EQ(Run({"new", path}).exitStatus, 0);
  // The records are set out of order, 7 first and the lowest number second, so the export has to
  // sort them itself.
  const std::vector<std::vector<std::string>> sets = {
      {"7", "--name", "caf\xC3\xA9 \xE2\x82\xAC", "--text", "\xC3\x9F"},
      {"-32768", "--name", "LOWEST", "--text", "first"},
      {"4", "--name", "Key, \"quoted\"", "--text", "a, b"},
      {"5", "--name", "", "--text", ""},
      {"6", "--name", " lead", "--text", "trail\t"},
  };
  for (const auto& set : sets) {
    std::vector<std::string> args = {"set", path};
    args.insert(args.end(), set.begin(), set.end());
    ASSERT_EQ(Run(args).exitStatus, 0) << set[0];
  }
  // Fields with a comma, a quote, or a space or tab at an end are quoted, and a quote inside is
  // doubled. Empty fields stay bare, as in "5,,", and so do characters outside ASCII, which come
  // out as UTF-8.
  EXPECT_EQ(Run({"export", path, "--format", "csv"}).out,
            "number,name,text\r\n"
            "-32768,LOWEST,first\r\n"
            "4,\"Key, \"\"quoted\"\"\",\"a, b\"\r\n"
            "5,,\r\n"
            "6,\" lead\",\"trail\t\"\r\n"
            "7,caf\xC3\xA9 \xE2\x82\xAC,\xC3\x9F\r\n");
}

TEST_F(Versions, MirrorLeavesExactlyTheInputsRecords) {
  // Against the input below, -5, 1 and 32767 have to go, 2 changes, 3 stays as it is and 8 is new.
  // The numbers to delete lie before the input's, and after them up to the highest number.
  const std::string path =
      Make("app.err", "-5,MINUS,m\n1,ONE,one\n2,TWO,two\n3,THREE,three\n32767,TOP,top\n");
  const std::string input = dir_.File("in.csv");
  std::ofstream(input) << "number,name,text\n2,TWO,changed\n3,THREE,three\n8,EIGHT,new\n";
  const ProgramResult mirrored = Run({"import", "--mirror", path, input});
  EXPECT_EQ(mirrored.exitStatus, 0) << mirrored.err;
  EXPECT_EQ(Rows(path), "2,TWO,changed\n3,THREE,three\n8,EIGHT,new\n");

  // Refused input changes nothing, deletions included.
  const std::string before = ReadAll(path);
  // The row for 2 is good and the one for 70000 is above the highest number, 32767. The good row
  // must not be written either, nor may 3 and 8, absent from this input, be deleted.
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

TEST_F(Versions, MergeIntoAnotherFileLeavesTheSidesAsTheyWere) {
  // Against this base, 1 changed in ours alone and 2 in theirs alone, so each change is taken. 3
  // changed in ours and was deleted in theirs, which is the conflict, and 4 was added by theirs.
  const std::string base = Make("base.err", "1,ONE,one\n2,TWO,two\n3,THREE,three\n");
  const std::string ours = Make("ours.err", "1,ONE,ours\n2,TWO,two\n3,THREE,ours three\n");
  const std::string theirs = Make("theirs.err", "1,ONE,one\n2,TWO,theirs\n4,FOUR,four\n");
  const std::string sides = ReadAll(base) + ReadAll(ours) + ReadAll(theirs);
  const std::string out = dir_.File("merged.err");
  std::ofstream(out) << "an old file, replaced";

  std::filesystem::create_directory(dir_.File("tmp"));
  const ProgramResult merged =
      Run({"merge", base, ours, theirs, "-o", out}, "",
          testsupport::ChildSetting::Adding({"TMPDIR=" + dir_.File("tmp")}));
  // Status 1 tells of a conflict; the merged file is written all the same, with ours at number 3.
  EXPECT_EQ(merged.exitStatus, 1);
  EXPECT_EQ(Rows(out), "1,ONE,ours\n2,TWO,theirs\n3,THREE,ours three\n4,FOUR,four\n");
  EXPECT_EQ(merged.err,
            "errfile: conflict at 3: changed in ours, deleted in theirs; ours is kept\n"
            "errfile:   ours   name: THREE\n"
            "errfile:          text: ours three\n"
            "errfile:   theirs (deleted)\n"
            "errfile: 1 conflict, ours kept at each: settle them with errfile set or errfile "
            "delete, or in the editor\n");
  EXPECT_EQ(ReadAll(base) + ReadAll(ours) + ReadAll(theirs), sides);
  // Nothing of the engine's is left beside the result, or in $TMPDIR.
  std::vector<std::string> names;
  // The walk goes into tmp as well, so a file left there would be listed beside the bare "tmp"
  // expected below. Directory order is unspecified, hence the sort.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path()))
    names.push_back(entry.path().lexically_relative(dir_.Path()).string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"base.err", "merged.err", "ours.err", "theirs.err", "tmp"}));

  // An empty ancestor is none, as git gives it when both sides added the file.
  std::ofstream(dir_.File("empty")) << "";
  // With no ancestor both sides added every record, and as they are the same file there is no
  // conflict and the status is 0.
  EXPECT_EQ(Run({"merge", dir_.File("empty"), ours, ours, "-o", out}).exitStatus, 0);
  EXPECT_EQ(Rows(out), Rows(ours));

  // An output over a side, or over what the engine keeps beside one, and a
  // side that is missing, write nothing.
  const std::string resultBytes = ReadAll(out);
  // The last row gives no -o; the comparison of the three sides after the loop covers it too.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"merge", base, ours, theirs, "-o", theirs}, "is one of the files merged"},
      {{"merge", base, ours, theirs, "-o", ours + "-wal"}, "is one of the files merged"},
      {{"merge", base, ours, dir_.File("missing.err"), "-o", out},
       "Btrieve Error # 12 - File not found"},
      {{"merge", base, ours, dir_.File("missing.err")}, "Btrieve Error # 12 - File not found"},
  };
  for (const auto& row : refused) {
    const ProgramResult result = Run(row.args);
    // A refused merge returns 2, apart from the 1 of a merge that ended with conflicts.
    EXPECT_EQ(result.exitStatus, 2) << row.args.back();
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadAll(base) + ReadAll(ours) + ReadAll(theirs), sides);
  // out still holds the result of the merge before the loop, so a refused run that wrote to it
  // would show here.
  EXPECT_EQ(ReadAll(out), resultBytes);
  // The refused output did not exist before, and the refusal must come before it is created.
  EXPECT_FALSE(std::filesystem::exists(ours + "-wal"));
}

}  // namespace
