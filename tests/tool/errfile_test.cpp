// The built errfile program on real files: exit statuses, output, and the
// file afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "errorfile/error_record.h"
#include "recman/btrcall.h"
#include "tests/support/line_child.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_child.h"
#include "tests/tool/errfile_fixture.h"
#include "tool/tool_file.h"

namespace {

using testsupport::ProgramResult;
using testsupport::TerminalChild;

// A small file system of its own (tmpfs), to fill up; mounting needs root.
class SmallDisk {
 public:
  // Mounts in the constructor but doesn't throw when that fails: the cause is kept in reason_, so
  // a test asks Mounted() and skips with Reason(). The folder is made first because a mount needs
  // an existing directory. The size is in tmpfs notation, such as "256k" or "1m".
  SmallDisk(const std::string& folder, const char* size) : folder_(folder) {
    std::filesystem::create_directories(folder);
    const std::string options = std::string("size=") + size;
    // Root is checked before the mount is tried, so an ordinary user gets this plain reason rather
    // than an errno text.
    if (geteuid() != 0) {
      reason_ = "mounting a small tmpfs needs root";
    } else if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallDisk() {
    // Only a mount that succeeded is undone. MNT_DETACH takes the folder out of the tree at once,
    // even if something still has a file open there. A SmallDisk is a local of the test body, so
    // this runs before the fixture that owns the temporary folder is destroyed.
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same folder a second time from its own destructor.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  // Takes the free room but bytes.
  void FillLeaving(std::uintmax_t bytes) {
    // Measured at the call, so files made on the disk earlier are already counted: with 824 KiB
    // available and 64 KiB to leave, the filler takes 760 KiB. The comparison below also keeps the
    // unsigned subtraction from wrapping when less than that is available; then no filler is
    // written.
    const std::uintmax_t free = std::filesystem::space(folder_).available;
    if (free > bytes)
      std::ofstream(folder_ + "/filler", std::ios::binary) << std::string(free - bytes, 'f');
  }

 private:
  std::string folder_;
  // Stays empty when the mount worked; otherwise it holds the text for the skip message.
  std::string reason_;
  bool mounted_ = false;
};

using tooltest::Entries;
using tooltest::Errfile;

// Compares the file byte for byte as well as by its record count, so a refusal that had first
// emptied or rewritten the file would show.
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

// Walks one file through its life in order; later expectations depend on the earlier commands,
// such as the name that survives the second set of number 4.
TEST_F(Errfile, SetShowListAndDelete) {
  const std::string path = NewFile();
  EXPECT_EQ(Run({"set", path, "4", "--name", "KEY_NOT_FOUND", "--text", "Key value not found"})
                .exitStatus,
            0);
  // The text carries both kinds of line break. When shown below, the \r\n becomes one space and
  // the final \n another, which gives "two lines " with a space at its end.
  EXPECT_EQ(Run({"set", path, "-7", "--name", "MINUS", "--text", "two\r\nlines\n"}).exitStatus, 0);
  // Only the fields given change.
  EXPECT_EQ(Run({"set", path, "4", "--text", "changed"}).exitStatus, 0);

  const ProgramResult list = Run({"list", path});
  EXPECT_EQ(list.exitStatus, 0);
  // Sorted by signed number and not by order of insertion: 4 was set first, yet -7 leads.
  EXPECT_EQ(list.out, "-7\tMINUS\n4\tKEY_NOT_FOUND\n");
  EXPECT_EQ(Run({"show", path, "4"}).out, "KEY_NOT_FOUND\nchanged\n");
  EXPECT_EQ(Run({"show", path, "-7"}).out, "MINUS\ntwo lines \n");

  // A number that is not there is told from a broken file.
  const ProgramResult missing = Run({"show", path, "5"});
  // The statuses these tests tell apart: 1 for an error of the record manager, 2 for wrong usage
  // or output that cannot be written, 3 for data that is refused or has problems, 4 for a number
  // with no record.
  EXPECT_EQ(missing.exitStatus, 4);
  EXPECT_EQ(missing.err, "errfile: " + path + " has no record 5\n");
  EXPECT_TRUE(missing.out.empty());

  EXPECT_EQ(Run({"delete", path, "4"}).exitStatus, 0);
  const ProgramResult again = Run({"delete", path, "4"});
  EXPECT_EQ(again.exitStatus, 4);
  EXPECT_EQ(again.err, "errfile: " + path + " has no record 4\n");
  EXPECT_EQ(Run({"list", path}).out, "-7\tMINUS\n");

  // set without a field changes nothing of a record that exists, and is
  // refused for one that does not.
  const std::string before = Slurp(path);
  // Number -7 exists, so there is nothing to change and the run succeeds; 7 does not exist, so the
  // next run has no field to make a record from. One byte comparison afterwards covers both.
  EXPECT_EQ(Run({"set", path, "-7"}).exitStatus, 0);
  const ProgramResult bare = Run({"set", path, "7"});
  EXPECT_EQ(bare.exitStatus, 2);
  EXPECT_NE(bare.err.find("give --name or --text"), std::string::npos) << bare.err;
  EXPECT_EQ(Slurp(path), before);
}

TEST_F(Errfile, SetRefusesWhatBreaksTheRulesAndWritesNothing) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "ONE"}).exitStatus, 0);
  const std::string before = Slurp(path);
  // Each row holds what follows "set FILE" and a part of the message expected. The lengths are one
  // past the limits of 80 and 900. U+2713 is valid UTF-8 but has no place in Windows-1252, while
  // 0xFF cannot start a UTF-8 character at all, so the two give different messages. U+0081 is
  // refused here in a name, though the export test below stores it in a text.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } rows[] = {
      {{"1", "--name", std::string(81, 'n')}, "name is 81 characters long, at most 80"},
      {{"1", "--text", std::string(901, 't')}, "text is 901 characters long, at most 900"},
      {{"1", "--name", "check \xE2\x9C\x93"}, "name holds \xE2\x9C\x93 (U+2713), a character"},
      {{"1", "--text", "\xFF\xFE"}, "text is not UTF-8 (byte 0xFF at offset 0)"},
      {{"1", "--name", "tab\tin"}, "name holds the control character \\t"},
      {{"1", "--name", "\xC2\x81"}, "name holds the control character \\u0081"},
      {{"1", "--name", "two\nlines"}, "name holds a line break"},
      {{"40000", "--name", "big"}, "number '40000' is not a signed 16-bit integer"},
      {{"12a", "--name", "x"}, "number '12a'"},
      {{"", "--name", "x"}, "number ''"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"set", path};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ProgramResult result = Run(args);
    // A malformed number also counts as refused data, status 3, and not as wrong usage, status 2.
    EXPECT_EQ(result.exitStatus, 3) << row.message;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
  // Compared once after the loop, so a write by any of the rows above would show here.
  EXPECT_EQ(Slurp(path), before);
  // The limits themselves are fine, and Windows-1252 characters fit.
  EXPECT_EQ(Run({"set", path, "2", "--name", std::string(80, 'n'), "--text",
                 std::string(899, 't') + "\xE2\x82\xAC"})
                .exitStatus,
            0);
}

TEST_F(Errfile, ExportThenImportGivesBackTheSameRecords) {
  const std::string path = NewFile();
  // Chosen to strain the formats: both ends of the 16-bit range, empty fields, commas and quotes
  // that CSV must escape, characters outside ASCII, control characters in a text, and fields
  // filled to their limits. Number 0 also shows that an empty --name or --text counts as a field
  // given, since a set without fields is refused for a new record.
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
    // The import below gets no --format, so it has to tell the format from this file's extension.
    const std::string exported = dir_.File(std::string("out.") + format);
    ASSERT_EQ(Run({"export", path, "--format", format, "-o", exported}).exitStatus, 0);
    // Each format needs an empty target of its own, as import refuses numbers that are already in
    // the file.
    const std::string copy = NewFile(std::string("copy-") + format + ".err");
    const ProgramResult imported = Run({"import", copy, exported});
    ASSERT_EQ(imported.exitStatus, 0) << imported.err;
    EXPECT_EQ(Records(copy), Records(path)) << format;
  }
  // Standard input and output stand in for '-'.
  const ProgramResult csv = Run({"export", path});
  const std::string piped = NewFile("piped.err");
  // The second argument of Run is the program's standard input. '-' has no extension to tell the
  // format from, so --format is given.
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
  // One run reports all three bad rows: import goes on checking after the first problem instead of
  // stopping there.
  EXPECT_NE(refused.err.find("in.csv:5: number 1 is already on line 2"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("in.csv:6: number '70000'"), std::string::npos);
  EXPECT_NE(refused.err.find("in.csv:7: number 7 is already in the file"), std::string::npos);
  EXPECT_NE(refused.err.find("nothing was written"), std::string::npos);
  // The rows for 1 and 2 were good and came first, yet they are not in the file either.
  EXPECT_EQ(Slurp(path), before);

  const std::string good = dir_.File("good.json");
  // Number 7 is in the file and 8 is not. Without --replace the whole import is refused because of
  // 7; with it, 7 is overwritten and 8 added in the same run.
  std::ofstream(good) << "[{\"number\": 7, \"name\": \"SEVEN\", \"text\": \"replaced\"},\n"
                         " {\"number\": 8, \"name\": \"EIGHT\", \"text\": \"new\"}]\n";
  EXPECT_EQ(Run({"import", path, good}).exitStatus, 3);
  EXPECT_EQ(Run({"import", path, good, "--replace"}).exitStatus, 0);
  EXPECT_EQ(Run({"show", path, "7"}).out, "SEVEN\nreplaced\n");
  // Replacing left a single record 7 and did not add a second one.
  EXPECT_EQ(Run({"list", path}).out, "7\tSEVEN\n8\tEIGHT\n");
}

TEST_F(Errfile, CHeaderReportsTheNamesItChanged) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "DUP"}).exitStatus, 0);
  ASSERT_EQ(Run({"set", path, "2", "--name", "DUP"}).exitStatus, 0);
  ASSERT_EQ(Run({"set", path, "3", "--name", "not valid"}).exitStatus, 0);
  // Names have to become distinct C identifiers: the second DUP gets its number as a suffix,
  // DUP_2, and the space in "not valid" becomes an underscore. The header goes to standard output
  // and the notes on renaming to standard error, so redirecting the header doesn't mix the notes
  // into it.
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
    // The block ends the life of this ToolFile before errfile is run on the same path.
    ToolFile file(path);
    ASSERT_TRUE(file.Open(false));
    ErrorRecord values{2, "BAD", "x"};
    ASSERT_TRUE(file.Insert(values));
    // Read puts record 2 in the data buffer, the lines below spoil its bytes there, and Update
    // stores the buffer as it is. Setting the values through ErrorRecord could not give a length
    // byte that disagrees with its name.
    ASSERT_TRUE(file.Read(2));
    auto* raw = file.Records().DataBuffer();
    raw[ErrorRecord::NameOffset] = 90;
    // Fills the text up to the very end of the record, so that no zero is left to end it. The line
    // break goes in afterwards, or this fill would overwrite it.
    std::fill(raw + ErrorRecord::TextOffset, raw + ErrorRecordLength, std::uint8_t{'y'});
    raw[ErrorRecord::TextOffset + 5] = '\n';
    file.Records().Update();
    ASSERT_EQ(file.Status(), BTR_SUCCESS);
  }
  const ProgramResult check = Run({"check", path});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_NE(check.out.find("2: the name's length byte is 90, above 80"), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("2: the text has no ending zero"), std::string::npos);
  EXPECT_NE(check.out.find("2: the text holds a line break"), std::string::npos);
  // Record 1 adds to the record count but not to the problems: all three belong to record 2.
  EXPECT_NE(check.out.find("2 records, 3 problems"), std::string::npos);
  // The foreign record still shows, cut to what the fields hold, its zeros
  // and line break made visible.
  const ProgramResult show = Run({"show", path, "2"});
  EXPECT_EQ(show.exitStatus, 0);
  // The length byte says 90, but the name is cut at 80: the 3 letters of BAD and 77 zero bytes,
  // each shown as \x00. The text is cut at 900 in the same way: 5 + 1 + 894.
  std::string zeros;
  for (int i = 0; i < 77; ++i)
    zeros += "\\x00";
  EXPECT_EQ(show.out,
            "BAD" + zeros + "\n" + std::string(5, 'y') + "\\n" + std::string(894, 'y') + "\n");
}

TEST_F(Errfile, CheckRunsTheStorageCheck) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "ONE"}).exitStatus, 0);
  ASSERT_EQ(Run({"set", path, "2", "--name", "TWO"}).exitStatus, 0);
  // A stored key that no longer agrees with its record, as damage leaves it.
  sqlite3* db = nullptr;
  // Goes straight to SQLite, below the record file layer, because only there can the stored key be
  // changed without the record's data.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "UPDATE records SET k0 = x'7FFF' WHERE id = 1", nullptr, nullptr, nullptr),
      SQLITE_OK);
  // Closed before the check, so that this connection is not still open on the file when errfile
  // reads it.
  sqlite3_close(db);
  const ProgramResult check = Run({"check", path});
  EXPECT_EQ(check.exitStatus, 3);
  // The record's own fields are still good, so this line can come only from the check of the
  // storage and not from the check of names and texts.
  EXPECT_NE(check.out.find(path + ": record 1: key 0 does not match its bytes"), std::string::npos)
      << check.out;
}

// A file whose record numbering has come to its end takes no new number:
// set says so (not "Disk full"), check names it, and the records there
// still change.
TEST_F(Errfile, ANumberingAtItsEndIsReportedAsSuch) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "ONE"}).exitStatus, 0);
  // This is 2^63 - 1, the largest row number SQLite has. An AUTOINCREMENT table that has reached
  // it refuses an insert with SQLITE_FULL, the same code as a full disk, so the two causes have to
  // be told apart.
  Sql(path, "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'records'");
  const ProgramResult set = Run({"set", path, "2", "--name", "TWO"});
  EXPECT_EQ(set.exitStatus, 1);
  EXPECT_NE(set.err.find("Btrieve Error # 100 - File cannot take more records, or is damaged"),
            std::string::npos)
      << set.err;
  // Changing a record keeps its row and needs no new number, so this still works.
  EXPECT_EQ(Run({"set", path, "1", "--name", "UNO"}).exitStatus, 0);
  const ProgramResult check = Run({"check", path});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_NE(check.out.find(path + ": records: no record number is left for an insert"),
            std::string::npos)
      << check.out;
}

TEST_F(Errfile, UsageAndFileProblems) {
  // The file name alone has 250 + 4 = 254 characters, so the path is over the limit whatever
  // folder stands before it.
  const std::string longPath = dir_.File(std::string(250, 'p') + ".err");
  // The last row has an empty message, which find() meets at offset 0 in any text; for that row
  // only the status is tested.
  const struct {
    std::vector<std::string> args;
    int exitStatus;
    const char* message;
  } rows[] = {
      {{}, 2, "errfile: A subcommand is required"},
      {{"frobnicate", "x.err"},
       2,
       "errfile: unknown command 'frobnicate'\nerrfile: commands: new, list, show, set, delete, "
       "export, import, check, lint, diff, merge, help"},
      {{"show", dir_.File("x.err"), "1", "--bogus"}, 2, "errfile: The following argument"},
      {{"show", dir_.File("x.err")}, 2, "errfile: NUMBER is required"},
      {{"new", longPath}, 2, "path is longer than 254 characters"},
      {{"list", dir_.File("missing.err")}, 1, "Btrieve Error # 12 - File not found"},
      {{"export", dir_.File("x.err"), "--format", "xml"}, 2, ""},
  };
  for (const auto& row : rows) {
    const ProgramResult result = Run(row.args);
    // The first row has no arguments, so the label must not index into an empty vector.
    EXPECT_EQ(result.exitStatus, row.exitStatus) << (row.args.empty() ? "" : row.args[0]);
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
  std::ofstream(dir_.File("text.err")) << "not an error-message file\n";
  const ProgramResult foreign = Run({"check", dir_.File("text.err")});
  // The file is there and can be read but has the wrong content: status 3, where the missing file
  // above gave 1.
  EXPECT_EQ(foreign.exitStatus, 3);
  EXPECT_EQ(foreign.err, "errfile: not an error-message file: " + dir_.File("text.err") +
                             ": not a file of the record manager\n");
  for (const char* command :
       {"new", "list", "show", "set", "delete", "export", "import", "check"}) {
    // Help has to work without the FILE that each of these commands otherwise needs, and goes to
    // standard output.
    const ProgramResult help = Run({command, "--help"});
    EXPECT_EQ(help.exitStatus, 0) << command;
    EXPECT_NE(help.out.find("FILE"), std::string::npos) << command;
  }
}

TEST_F(Errfile, ExportNeverWritesOverTheFileItReads) {
  // The name is fixed because the last output in the list below spells out "x.err-journal".
  const std::string path = NewFile("x.err");
  ASSERT_EQ(Run({"set", path, "1", "--name", "ONE"}).exitStatus, 0);
  const std::string before = Slurp(path);
  std::filesystem::create_symlink(path, dir_.File("link.csv"));
  // The journal's names too, while there is no journal: the engine would
  // make one there and remove it at its last close.
  for (const std::string& output :
       {path, dir_.File("link.csv"), path + "-wal", path + "-shm", dir_.File("./x.err-journal")}) {
    // Covers the file itself, a link to it, and the names SQLite uses for its side files. The "./"
    // in the last one makes the path differ as text, so comparing the strings alone would let it
    // through.
    const ProgramResult result = Run({"export", path, "-o", output});
    EXPECT_EQ(result.exitStatus, 2) << output;
    EXPECT_NE(result.err.find("is the file being read"), std::string::npos) << result.err;
    // Checked after each output and not just at the end, so a failure names the output that did
    // the harm.
    EXPECT_EQ(Slurp(path), before) << output;
  }
  EXPECT_EQ(Run({"list", path}).out, "1\tONE\n");
  // Through a link to another file, that file gets the export.
  std::ofstream(dir_.File("real.csv")) << "old";
  std::filesystem::create_symlink(dir_.File("real.csv"), dir_.File("other.csv"));
  ASSERT_EQ(Run({"export", path, "-o", dir_.File("other.csv")}).exitStatus, 0);
  // An export that replaced the output by renaming a new file over it would turn the link into a
  // plain file and leave real.csv with "old". The link has to be followed first.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("other.csv")));
  EXPECT_EQ(Slurp(dir_.File("real.csv")), "number,name,text\r\n1,ONE,\r\n");
}

TEST_F(Errfile, AFailedExportLeavesTheOldOutputAsItWas) {
  // Made outside the small disk, so that only the export runs out of room. The 2,000 rows must
  // come to more than 256 KiB, roughly 131 bytes a row, or the export would fit and succeed.
  const std::string path = FileOf(1, 2000);
  SmallDisk disk(dir_.File("disk"), "256k");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  const std::string old = dir_.File("disk/old.csv");
  // Stands for an earlier export. Its content must survive, so the new one may not truncate it
  // before it is known to fit.
  std::ofstream(old, std::ios::binary) << "number,name,text\r\n1,KEPT,\r\n";
  const ProgramResult result = Run({"export", path, "-o", old});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, "errfile: cannot write " + old + ": No space left on device\n");
  EXPECT_EQ(Slurp(old), "number,name,text\r\n1,KEPT,\r\n");
  // The old file is the only entry, so no partly written file is left beside it.
  EXPECT_EQ(Entries(dir_.File("disk")), std::vector<std::string>{"old.csv"});
}

TEST_F(Errfile, OutputThatCannotBeWrittenFailsAndSaysSo) {
  const std::string path = FileOf(1, 400);
  // /dev/full accepts the open and fails each write with ENOSPC; "closed" is a word for
  // RunWithOutput, not a path, and the error expected with it is EBADF. Each is tried with every
  // command below.
  const struct {
    const char* output;
    const char* why;
  } outputs[] = {{"/dev/full", "No space left on device"}, {"closed", "Bad file descriptor"}};
  // Help and the version are output as any other.
  const std::vector<std::vector<std::string>> commands = {{"list", path},
                                                          {"show", path, "7"},
                                                          {"check", path},
                                                          {"export", path},
                                                          {"export", path, "--format", "json"},
                                                          {"--help"},
                                                          {"-V"},
                                                          {"--version"},
                                                          {"import", "--help"},
                                                          {"help"},
                                                          {"help", "list"},
                                                          {"--bash-completion"}};
  for (const auto& output : outputs) {
    for (const auto& command : commands) {
      const ProgramResult result = RunWithOutput(command, output.output);
      EXPECT_EQ(result.exitStatus, 2) << command[0] << " > " << output.output;
      // Compared whole and not searched, so the error must be reported exactly once with nothing
      // else beside it.
      EXPECT_EQ(result.err,
                std::string("errfile: cannot write standard output: ") + output.why + "\n")
          << command[0] << " > " << output.output;
    }
  }
}

// Texts that would end the comment, splice the next line onto it or hold
// controls, from records another program wrote.
TEST_F(Errfile, ACHeaderFromHostileTextsDefinesItsConstantsAndNothingElse) {
  const std::string cc = testsupport::FindOnPath("cc");
  if (cc.empty()) GTEST_SKIP() << "no C compiler";
  // The records go in through PutForeign because set would refuse some of them, such as the name
  // with a line break.
  const std::string path = NewFile();
  PutForeign(path, 1, "SPLICE", "a\\\n*/ int injected_a(void) { return 1; } /*");
  PutForeign(path, 2, "STAR_SPLICE", "b*\\\n/ int injected_b(void) { return 2; } /*");
  PutForeign(path, 3, "BREAK", "c\r\n#define SPLICE 99\r\nint injected_c;");
  PutForeign(path, 4, "TRIGRAPH", "d ?\?/\n*/ int injected_d; /*");
  PutForeign(path, 5, "ENDS", "e */ int injected_e; /* f /* g");
  PutForeign(path, 6, "CONTROLS", "\x1b[2J\x0c\x0b\t\\");
  // The header is hostile.h, so its include guard is ERRFILE_HOSTILE_H. A constant of that name
  // would collide with it, and so gets its number appended, as a duplicate would.
  PutForeign(path, 7, "ERRFILE_HOSTILE_H", "the guard's name");
  PutForeign(path, 8, "two\nlines", "name with a line break");
  const std::string header = dir_.File("hostile.h");
  const ProgramResult exported = Run({"export", path, "--format", "c-header", "-o", header});
  ASSERT_EQ(exported.exitStatus, 0) << exported.err;
  const std::string source = dir_.File("use.c");
  // The compiler does the checking: a constant that is missing, swallowed by a comment or given
  // another value, such as SPLICE as 99, stops the compilation.
  std::ofstream(source) << "#include \"hostile.h\"\n"
                           "_Static_assert(SPLICE == 1, \"\");\n"
                           "_Static_assert(STAR_SPLICE == 2, \"\");\n"
                           "_Static_assert(BREAK == 3, \"\");\n"
                           "_Static_assert(TRIGRAPH == 4, \"\");\n"
                           "_Static_assert(ENDS == 5, \"\");\n"
                           "_Static_assert(CONTROLS == 6, \"\");\n"
                           "_Static_assert(ERRFILE_HOSTILE_H_7 == 7, \"\");\n"
                           "_Static_assert(two_lines == 8, \"\");\n";
  const std::string object = dir_.File("use.o");
  const ProgramResult compiled = testsupport::RunProgram(
      {cc, "-std=c11", "-trigraphs", "-Wall", "-Wextra", "-Werror", "-c", source, "-o", object});
  ASSERT_EQ(compiled.exitStatus, 0) << compiled.err << Slurp(header);
  // A header of nothing but #define lines gives an object without symbols, so nm prints nothing.
  // Any of the injected functions or variables would be listed here.
  const ProgramResult symbols = testsupport::RunProgram({"/usr/bin/nm", object});
  EXPECT_EQ(symbols.out, "") << Slurp(header);
  EXPECT_EQ(Slurp(header).find('\x1b'), std::string::npos);
}

TEST_F(Errfile, NamesRefuseControlCharactersAndForeignOnesShowVisible) {
  const std::string path = NewFile();
  for (const char* name : {"tab\there", "esc\x1b[31m", "bell\a"}) {
    const ProgramResult result = Run({"set", path, "1", "--name", name});
    EXPECT_EQ(result.exitStatus, 3) << name;
    EXPECT_NE(result.err.find("name holds the control character"), std::string::npos) << result.err;
  }
  const std::string input = dir_.File("in.json");
  std::ofstream(input) << "[{\"number\": 1, \"name\": \"ok\", \"text\": \"tab\\there\"},\n"
                          " {\"number\": 2, \"name\": \"nul\\u0000\", \"text\": \"\"}]\n";
  const ProgramResult refused = Run({"import", path, input});
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_NE(refused.err.find("in.json:2: element 1: name holds the control character \\x00"),
            std::string::npos)
      << refused.err;
  // Record 1 was good by itself but was held back together with the bad one.
  EXPECT_EQ(Run({"list", path}).out, "");

  PutForeign(path, 5, "A\tB\x1b[2J", "text\x1b]0;title\x07 end\tx");
  EXPECT_EQ(Run({"list", path}).out, "5\tA\\tB\\x1b[2J\n");
  // Check names the record that breaks the rule.
  const ProgramResult check = Run({"check", path});
  EXPECT_EQ(check.exitStatus, 3);
  // The name also holds an escape character and the text several controls, yet there is one
  // problem: only the first control in the name is reported, and controls in a text break no rule.
  EXPECT_EQ(check.out, "5: the name holds the control character \\t\n1 record, 1 problem\n");
  EXPECT_EQ(Run({"show", path, "5"}).out, "A\\tB\\x1b[2J\ntext\\x1b]0;title\\x07 end\\tx\n");
  {
    // On a terminal, raw escape sequences would act on the screen, so there the export shows them
    // in visible form. The same export into a pipe, below, has the raw bytes.
    TerminalChild terminal({testsupport::BuiltProgram("errfile"), "export", path},
                           testsupport::OnTerminal::Output);
    EXPECT_EQ(terminal.Wait(), 0);
    EXPECT_EQ(terminal.Terminal().find('\x1b'), std::string::npos) << terminal.Terminal();
    EXPECT_NE(terminal.Terminal().find("A\\tB\\x1b[2J"), std::string::npos) << terminal.Terminal();
  }
  // Exports keep every byte, and a text with controls comes back whole.
  const ProgramResult csv = Run({"export", path});
  EXPECT_NE(csv.out.find("5,\"A\tB\x1b[2J\",\"text\x1b]0;title\x07 end\tx\"\r\n"),
            std::string::npos);
  const ProgramResult json = Run({"export", path, "--format", "json"});
  EXPECT_NE(json.out.find("\"name\":\"A\\tB\\u001b[2J\""), std::string::npos) << json.out;
  // This record has controls in its text only, so it can be imported again once record 5 is gone.
  PutForeign(path, 6, "PLAIN", "bell\x07 esc\x1b tab\t");
  for (const char* format : {"csv", "json"}) {
    const std::string exported = dir_.File(std::string("six.") + format);
    ASSERT_EQ(Run({"export", path, "-o", exported}).exitStatus, 0);
    const std::string copy = NewFile(std::string("copy-") + format + ".err");
    const ProgramResult imported = Run({"import", copy, exported});
    // The name with controls is refused by its line, and nothing written.
    EXPECT_EQ(imported.exitStatus, 3);
    const std::string where = std::string(format) == "json" ? ":2: element 0: " : ":2: ";
    EXPECT_NE(imported.err.find(where + "name holds the control character \\t"), std::string::npos)
        << imported.err;
  }
  ASSERT_EQ(Run({"delete", path, "5"}).exitStatus, 0);
  for (const char* format : {"csv", "json"}) {
    const std::string exported = dir_.File(std::string("out.") + format);
    ASSERT_EQ(Run({"export", path, "-o", exported}).exitStatus, 0);
    // Another prefix than in the loop above, whose copies still exist.
    const std::string copy = NewFile(std::string("back-") + format + ".err");
    ASSERT_EQ(Run({"import", copy, exported}).exitStatus, 0);
    EXPECT_EQ(Records(copy), Records(path)) << format;
  }
}

// The input never ends: only a look at the target first can answer.
TEST_F(Errfile, ImportOpensTheTargetBeforeReadingTheInput) {
  if (const std::string why = testsupport::WhyNoPseudoTerminal(); !why.empty()) GTEST_SKIP() << why;
  // The target does not exist and the input stays open, so an import that read to the end first
  // would wait and not report the missing file.
  TerminalChild child(
      {testsupport::BuiltProgram("errfile"), "import", dir_.File("missing.err"), "-"},
      testsupport::OnTerminal::Error);
  // 99999 is outside the 16-bit range. A complaint about it would prove that rows were read before
  // the target was opened, which the last check rules out.
  child.Write("number,name,text\r\n99999,X,y\r\n");
  EXPECT_TRUE(child.WaitFor("Btrieve Error # 12 - File not found", 5000)) << child.Terminal();
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_EQ(child.Terminal().find("99999"), std::string::npos) << child.Terminal();
}

// Rows trickle in through a pipe: the bar shows while they are read.
TEST_F(Errfile, TheImportProgressCoversTheReading) {
  if (const std::string why = testsupport::WhyNoPseudoTerminal(); !why.empty()) GTEST_SKIP() << why;
  const std::string path = NewFile();
  TerminalChild child(
      {testsupport::BuiltProgram("errfile"), "import", path, "-", "--format", "csv"},
      testsupport::OnTerminal::Error);
  child.Write("number,name,text\r\n");
  bool shown = false;
  // Stops as soon as the bar has appeared. Each turn waits up to 50 ms, so 100 rows allow about 5
  // seconds. Each row has a number of its own, so that no duplicate spoils the import.
  for (int n = 0; n < 100 && !shown; ++n) {
    child.Write(std::to_string(n) + ",N" + std::to_string(n) + ",t\r\n");
    shown = child.WaitFor("reading", 50);
  }
  EXPECT_TRUE(shown) << child.Terminal();
  EXPECT_EQ(child.Wait(), 0) << child.Terminal();
}

TEST_F(Errfile, CheckGoesOnPastRecordsOfAnotherLength) {
  const std::string path = FileOf(1, 5);
  // Rows 2 and 4 (numbers 2 and 4) made 985 and 5,000 bytes long, row 3 short.
  Sql(path,
      "UPDATE records SET data = data || x'00' WHERE id = 2;"
      "UPDATE records SET data = data || zeroblob(4016) WHERE id = 4;"
      "UPDATE records SET data = substr(data, 1, 500) WHERE id = 3;");
  const ProgramResult check = Run({"check", path});
  EXPECT_EQ(check.exitStatus, 3) << check.err;
  EXPECT_NE(check.out.find("2: the record is 985 bytes long\n"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("3: the record is 500 bytes long\n"), std::string::npos);
  EXPECT_NE(check.out.find("4: the record is 5000 bytes long\n"), std::string::npos);
  // The storage check ran too.
  EXPECT_NE(check.out.find(path + ": record 2: "), std::string::npos) << check.out;
  // Records of a wrong length still count, and number 5 after them was reached. The leading
  // newline makes sure that the 5 is the whole number.
  EXPECT_NE(check.out.find("\n5 records, "), std::string::npos) << check.out;
  EXPECT_EQ(check.err, "");
}

TEST_F(Errfile, CheckStepsOverADamagedPageAndNamesWhatItLost) {
  const std::string path = FileOf(1, 300);
  // Folds the log into the file, then spoils one page of records in the
  // middle of the table.
  Sql(path, "PRAGMA wal_checkpoint(TRUNCATE);");
  std::int64_t page = 0;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // Pages start at multiples of this size, which is read from the file so that the search below
    // doesn't rely on a default.
    page = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  std::string bytes = Slurp(path);
  // A table leaf page (type 13) holding the record named NAME_150.
  std::size_t spoiled = 0;
  // Looks at whole pages only. The first page begins with the file header and not with a page
  // type, so it cannot match, and spoiled can use 0 for "not found".
  for (std::size_t at = 0; at + static_cast<std::size_t>(page) <= bytes.size();
       at += static_cast<std::size_t>(page)) {
    const std::string_view content(bytes.data() + at, static_cast<std::size_t>(page));
    if (bytes[at] == 13 && content.find("NAME_150") != std::string_view::npos) {
      // Keeps the type byte and overwrites the 11 bytes after it: the rest of the 8-byte page
      // header and the first two cell pointers. The page still passes for a table leaf, but its
      // cells cannot be found.
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                bytes.begin() + static_cast<std::ptrdiff_t>(at) + 12, '\xff');
      spoiled = at;
    }
  }
  ASSERT_NE(spoiled, 0u);
  // Opening for output truncates the file, so the whole content is written back and not just the
  // spoiled page.
  std::ofstream(path, std::ios::binary) << bytes;
  const ProgramResult check = Run({"check", path});
  EXPECT_EQ(check.exitStatus, 3) << check.err;
  EXPECT_NE(check.out.find("150: the record cannot be read: Btrieve Error # 2"), std::string::npos)
      << check.out;
  // It went on to the end, and the storage check had its say.
  EXPECT_NE(check.out.find("\n300 records, "), std::string::npos) << check.out;
  EXPECT_NE(check.out.find(path + ": "), std::string::npos);
}

TEST_F(Errfile, AFullDiskAtTheCommitSaysOnceThatNothingWasWritten) {
  SmallDisk disk(dir_.File("disk"), "1m");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  const std::string path = dir_.File("disk/full.err");
  ASSERT_EQ(Run({"new", path}).exitStatus, 0);
  ASSERT_EQ(Run({"set", path, "1", "--name", "KEPT"}).exitStatus, 0);
  std::string csv = "number,name,text\r\n";
  // 598 rows of 984 bytes each come to about 575 KiB, far more than the 64 KiB left free below.
  for (int n = 2; n < 600; ++n)
    csv += std::to_string(n) + ",N,t\r\n";
  const std::string input = dir_.File("in.csv");
  std::ofstream(input) << csv;
  // Done after new and set, which need room of their own, and with the input file kept off the
  // small disk.
  disk.FillLeaving(64 * 1024);
  const ProgramResult result = Run({"import", path, input});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("Btrieve Error # 18 - Disk full"), std::string::npos) << result.err;
  // The first failure must not be followed by a second error for the same import; the closing line
  // says what became of the data.
  EXPECT_EQ(result.err.find("Btrieve Error # 39"), std::string::npos) << result.err;
  EXPECT_TRUE(result.err.ends_with("errfile: nothing was written\n")) << result.err;
  // Gives the disk room again before the file is reopened.
  std::filesystem::remove(dir_.File("disk/filler"));
  EXPECT_EQ(Run({"list", path}).out, "1\tKEPT\n");
}

TEST_F(Errfile, VersionHelpAndStatuses) {
  for (const char* flag : {"--version", "-V"}) {
    const ProgramResult version = Run({flag});
    EXPECT_EQ(version.exitStatus, 0);
    // ERRFILE_VERSION is a string literal joined to its neighbours by the preprocessor's user, the
    // compiler, so both flags must print exactly the version the tests were built with.
    EXPECT_EQ(version.out, "errfile " ERRFILE_VERSION "\n");
  }
  const ProgramResult help = Run({"--help"});
  EXPECT_NE(help.out.find("4 no record with that number"), std::string::npos) << help.out;
}

// Another program holds the file's write lock: errfile waits, says so on a
// terminal, and goes on once the lock is let go; held on, it gives up.
TEST_F(Errfile, ABusyFileIsWaitedForAloud) {
  if (const std::string why = testsupport::WhyNoPseudoTerminal(); !why.empty()) GTEST_SKIP() << why;
  const std::string sqlite = testsupport::FindOnPath("sqlite3");
  if (sqlite.empty()) GTEST_SKIP() << "no sqlite3 shell";
  const std::string path = NewFile();
  testsupport::LineChild holder(sqlite, {path});
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write. The SELECT
  // gives an answer to wait for, so the lock is certainly held before errfile starts.
  ASSERT_EQ(holder.Ask("BEGIN IMMEDIATE; SELECT 'held';"), "held");
  {
    TerminalChild child({testsupport::BuiltProgram("errfile"), "set", path, "1", "--name", "A"},
                        testsupport::OnTerminal::Error);
    // The lock is let go only after the message has been seen; otherwise the set could finish
    // without having waited.
    EXPECT_TRUE(child.WaitFor("is in use by another program; waiting", 5000)) << child.Terminal();
    ASSERT_EQ(holder.Ask("COMMIT; SELECT 'free';"), "free");
    EXPECT_EQ(child.Wait(), 0) << child.Terminal();
  }
  ASSERT_EQ(holder.Ask("BEGIN IMMEDIATE; SELECT 'held';"), "held");
  TerminalChild child({testsupport::BuiltProgram("errfile"), "set", path, "2", "--name", "B"},
                      testsupport::OnTerminal::Error);
  // The lock is kept for the whole wait this time, so this step takes about 25 seconds: five waits
  // of 5 seconds.
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_NE(child.Terminal().find("(5 of 5)"), std::string::npos) << child.Terminal();
  EXPECT_NE(child.Terminal().find("is still in use by another program; gave up after 25 s"),
            std::string::npos)
      << child.Terminal();
  ASSERT_EQ(holder.Ask("COMMIT; SELECT 'free';"), "free");
  // The set that gave up left nothing behind, while the one that waited was written.
  EXPECT_EQ(Run({"list", path}).out, "1\tA\n");
}

}  // namespace
