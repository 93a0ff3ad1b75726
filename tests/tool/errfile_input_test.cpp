// What spreadsheets, other programs and people write comes into errfile as
// it is: every byte of a field, a file with a byte-order mark, another
// separator, the format by the extension in any letter case; a problem is
// told where it is, and a dry run tells everything without writing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errorfile/formats.h"
#include "tests/support/run_program.h"
#include "tests/tool/errfile_fixture.h"

namespace {

using namespace std::string_literals;
using testsupport::ProgramResult;
using ErrfileInput = tooltest::Errfile;

// ASCII text as UTF-16 with its byte-order mark, as a spreadsheet saves
// "Unicode text".
std::string Utf16(const std::string& ascii, bool littleEndian) {
  // Both marks are free of zero bytes, so building the string from a plain literal keeps them
  // whole. FF FE announces little-endian, FE FF big-endian.
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : ascii) {
    // An ASCII character fits in the low byte, so its UTF-16 unit is that byte and a zero one: 'n'
    // becomes 6E 00 little-endian and 00 6E big-endian. The order must agree with the mark above,
    // and text beyond ASCII would come out wrong here.
    bytes += littleEndian ? c : '\0';
    bytes += littleEndian ? '\0' : c;
  }
  return bytes;
}

// The formats as a message lists them: "csv, json or c-header".
std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  // The joiner goes in front of a name: nothing before the first, " or " before the last, ", "
  // before the others. The first is tested for before the last, so a list of one gets no joiner,
  // and two names give "a or b".
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return list;
}

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A line counts once its '\n' is found, so a last piece without one is dropped: "a\nb" gives
  // just "a". The counts of message lines below therefore rest on each message ending its line.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// A round trip through show, export and a second import, with blanks and tabs at the edges of
// fields, where a reader is most tempted to trim.
TEST_F(ErrfileInput, UnquotedFieldsKeepEveryByte) {
  const std::string path = NewFile();
  // Blanks around the header's names are no part of them.
  const std::string input = InputFile("in.csv",
                                      "number, name ,text\r\n"
                                      "10, A ,  two spaces  \r\n"
                                      "11,B, \t tab and blanks \t \r\n");
  const ProgramResult imported = Run({"import", path, input});
  ASSERT_EQ(imported.exitStatus, 0) << imported.err;
  // The name of record 10 keeps the blank on either side, although the blanks around "name" in the
  // header had to go for the column to be found.
  EXPECT_EQ(Run({"show", path, "10"}).out, " A \n  two spaces  \n");
  // Show writes a tab as a backslash and a t, hence the doubled backslash in this literal; the
  // export below holds the raw tab byte instead.
  EXPECT_EQ(Run({"show", path, "11"}).out, "B\n \\t tab and blanks \\t \n");
  // They leave quoted, for readers that would trim them, and come back.
  const ProgramResult csv = Run({"export", path});
  // Fields with a blank at an edge are quoted, while B and the numbers stay bare. The whole output
  // is compared, so a quote too many fails as well as one too few.
  EXPECT_EQ(csv.out,
            "number,name,text\r\n"
            "10,\" A \",\"  two spaces  \"\r\n"
            "11,B,\" \t tab and blanks \t \"\r\n");
  // The exported text goes into a second, new file; equal records show that the quotes were taken
  // off again and the blanks inside them kept.
  const std::string copy = NewFile("copy.err");
  ASSERT_EQ(Run({"import", copy, InputFile("out.csv", csv.out)}).exitStatus, 0);
  EXPECT_EQ(Records(copy), Records(path));
}

TEST_F(ErrfileInput, AUtf8MarkIsReadAndUtf16IsRefusedByName) {
  const std::string csv = "number,name,text\r\n1,ONE,first\r\n";
  const std::string json = "[{\"number\": 1, \"name\": \"ONE\", \"text\": \"first\"}]\n";
  // One table for both outcomes: a row with a null refusal must import, any other must fail with
  // its text in the message. The file's extension picks the reader, so CSV and JSON are each tried
  // with a mark and as UTF-16.
  const struct {
    const char* file;
    std::string bytes;
    const char* refusal;  // null: imported
  } rows[] = {
      {"excel.csv", "\xEF\xBB\xBF" + csv, nullptr},
      {"mark.json", "\xEF\xBB\xBF" + json, nullptr},
      {"little.csv", Utf16(csv, true), "UTF-16 (little-endian)"},
      {"big.csv", Utf16(csv, false), "UTF-16 (big-endian)"},
      {"little.json", Utf16(json, true), "UTF-16 (little-endian)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    // Each row gets an error file named after its input, so a record imported for one row cannot
    // pass for the result of another.
    const std::string path = NewFile(std::string(row.file) + ".err");
    const std::string input = InputFile(row.file, row.bytes);
    const ProgramResult result = Run({"import", path, input});
    if (row.refusal == nullptr) {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(Run({"show", path, "1"}).out, "ONE\nfirst\n");
    } else {
      // Status 3 goes with input that was read and refused; a wrong command line gives 2 in the
      // tests below.
      EXPECT_EQ(result.exitStatus, 3);
      EXPECT_EQ(result.err, "errfile: " + input + ": the input is " + row.refusal +
                                ", not UTF-8: convert it first, e.g. with iconv -f UTF-16 -t "
                                "UTF-8\nerrfile: nothing was written\n");
      // The error file exists but lists no record, which bears out the message's last line.
      EXPECT_EQ(Run({"list", path}).out, "");
    }
  }
  // Through a pipe the mark is taken as well.
  const std::string piped = NewFile("piped.err");
  // The second argument of Run is the program's standard input, which "-" names as the input. A
  // mark left in place would stick to the first header name, and the column "number" would not be
  // found.
  const ProgramResult result = Run({"import", piped, "-", "--format", "csv"}, "\xEF\xBB\xBF" + csv);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(Run({"list", piped}).out, "1\tONE\n");
}

TEST_F(ErrfileInput, TheSeparatorComesFromTheHeaderOrTheOption) {
  // The three inputs hold the same two records, so one pair of expectations serves them all. The
  // texts "a, b" and "c;d" contain characters that are separators elsewhere: splitting at the
  // wrong one would cut a field in two. In the semicolon file "c;d" has to be quoted, in the other
  // two it need not be.
  const struct {
    const char* title;
    std::string csv;
    std::vector<std::string> options;
  } inputs[] = {
      {"a German spreadsheet's",
       "\"number\";\"name\";\"text\"\r\n\"1\";\"EINS\";\"a, b\"\r\n2;ZWEI;\"c;d\"\r\n",
       {}},
      {"tab-separated", "number\tname\ttext\n1\tEINS\ta, b\n2\tZWEI\tc;d\n", {}},
      {"given", "number|name|text\n1|EINS|a, b\n2|ZWEI|c;d\n", {"--separator", "|"}},
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.title);
    const std::string path = NewFile(std::string(input.title) + ".err");
    std::vector<std::string> args = {"import", path, InputFile("in.csv", input.csv)};
    args.insert(args.end(), input.options.begin(), input.options.end());
    const ProgramResult result = Run(args);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(Run({"show", path, "1"}).out, "EINS\na, b\n");
    EXPECT_EQ(Run({"show", path, "2"}).out, "ZWEI\nc;d\n");
  }
  // Written with a separator, a field that holds it is quoted; read again
  // it finds the header's.
  const std::string path = NewFile();
  // The name holds a semicolon, the text a tab and a comma, so that each separator below puts a
  // different field in need of quotes: ";" the name, tab the text, and ":" neither.
  ASSERT_EQ(Run({"set", path, "1", "--name", "a;b", "--text", "c\td, e"}).exitStatus, 0);
  const struct {
    const char* separator;
    const char* csv;
  } outputs[] = {
      {";", "number;name;text\r\n1;\"a;b\";c\td, e\r\n"},
      {"tab", "number\tname\ttext\r\n1\ta;b\t\"c\td, e\"\r\n"},
      {":", "number:name:text\r\n1:a;b:c\td, e\r\n"},
  };
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.separator);
    const ProgramResult exported = Run({"export", path, "--separator", output.separator});
    EXPECT_EQ(exported.out, output.csv);
    const std::string copy = NewFile("copy.err");
    const std::string file = InputFile("out.csv", exported.out);
    std::vector<std::string> args = {"import", copy, file};
    // The semicolon and tab files are read back without an option, so their separator must come
    // from the header; the colon is given again.
    if (std::string(output.separator) == ":") args.insert(args.end(), {"--separator", ":"});
    const ProgramResult imported = Run(args);
    EXPECT_EQ(imported.exitStatus, 0) << imported.err;
    EXPECT_EQ(Records(copy), Records(path));
    // The next round makes copy.err under the same name, so this round's file has to be gone
    // first.
    std::filesystem::remove(copy);
  }
  // The option wins over the header, and the header's problem says which.
  const ProgramResult refused =
      Run({"import", NewFile("refused.err"), InputFile("commas.csv", "number,name,text\n"),
           "--separator", ";"});
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_NE(refused.err.find("commas.csv:1: the header has no column number (parted by ;)"),
            std::string::npos)
      << refused.err;
  // The first two are separators for a format that has none, on the way out and on the way in; the
  // third is a character outside the accepted set. The JSON input "[]" is well formed, so the
  // option is what is refused.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } misuses[] = {
      {{"export", path, "--format", "json", "--separator", ";"},
       "errfile: --separator is for csv; json has no separator\n"},
      {{"import", path, InputFile("in.json", "[]"), "--separator", "tab"},
       "errfile: --separator is for csv; json has no separator\n"},
      {{"export", path, "--separator", "x"}, "not a separator errfile takes (, ; tab | :)"},
  };
  for (const auto& misuse : misuses) {
    const ProgramResult result = Run(misuse.args);
    // These are mistakes in the command line, hence 2 and not 3.
    EXPECT_EQ(result.exitStatus, 2) << misuse.message;
    EXPECT_NE(result.err.find(misuse.message), std::string::npos) << result.err;
  }
}

TEST_F(ErrfileInput, TheExtensionNamesTheFormatInAnyCaseAndAnUnknownOneIsRefused) {
  const std::string path = NewFile();
  ASSERT_EQ(Run({"set", path, "1", "--name", "ONE", "--text", "first"}).exitStatus, 0);
  ASSERT_EQ(Run({"export", path, "-o", dir_.File("OUT.JSON")}).exitStatus, 0);
  EXPECT_EQ(Slurp(dir_.File("OUT.JSON")),
            "[\n  {\"number\":1,\"name\":\"ONE\",\"text\":\"first\"}\n]\n");
  ASSERT_EQ(Run({"export", path, "-o", dir_.File("Out.Csv")}).exitStatus, 0);
  EXPECT_EQ(Slurp(dir_.File("Out.Csv")), "number,name,text\r\n1,ONE,first\r\n");
  const std::string copy = NewFile("copy.err");
  ASSERT_EQ(Run({"import", copy, dir_.File("OUT.JSON")}).exitStatus, 0);
  EXPECT_EQ(Records(copy), Records(path));

  // The expected lists are built from the library's own names, so a format added there changes the
  // expected message too. Writing and reading have separate lists, and a refusal must offer the
  // one that fits the command.
  const std::string writable = Listed(WritableFormatNames());
  const std::string readable = Listed(ReadableFormatNames());
  const struct {
    std::vector<std::string> args;
    const char* named;
    // A reference to one of the two strings above, which have to outlive the table.
    const std::string& formats;
  } refused[] = {
      {{"export", path, "-o", dir_.File("notes.txt")}, "notes.txt", writable},
      {{"export", path, "-o", dir_.File("plain")}, "plain", writable},
      {{"import", copy, InputFile("in.txt", "number,name,text\n2,TWO,\n")}, "in.txt", readable},
  };
  // Taken after the table, because building the table creates in.txt; an earlier listing would
  // differ from the one after the loop even when errfile writes nothing.
  const std::vector<std::string> before = tooltest::Entries(dir_.Path().string());
  for (const auto& row : refused) {
    const ProgramResult result = Run(row.args);
    EXPECT_EQ(result.exitStatus, 2) << row.named;
    EXPECT_EQ(result.err, "errfile: cannot tell the format of " + dir_.File(row.named) +
                              " from its extension: give --format " + row.formats + "\n");
  }
  // Neither refused export left an output file behind, not even an empty one.
  EXPECT_EQ(tooltest::Entries(dir_.Path().string()), before);
  EXPECT_EQ(Run({"list", copy}).out, "1\tONE\n");
  // --format says it, and standard output and input are CSV.
  EXPECT_EQ(Run({"export", path, "-o", dir_.File("notes.txt"), "--format", "csv"}).exitStatus, 0);
  // The same bytes come from an export to standard output without --format and from one to a file
  // with --format csv, which shows CSV to be the default there.
  EXPECT_EQ(Run({"export", path}).out, Slurp(dir_.File("notes.txt")));
  EXPECT_EQ(Run({"import", copy, "-"}, "number,name,text\n2,TWO,\n").exitStatus, 0);
  EXPECT_EQ(Run({"list", copy}).out, "1\tONE\n2\tTWO\n");
}

// As compilers write them, FILE:LINE: first, so that an editor jumps there;
// in JSON the element too, and the same problem of one line told once.
TEST_F(ErrfileInput, ProblemsPointAtTheirPlace) {
  const std::string path = NewFile();
  const struct {
    const char* file;
    std::string input;
    std::vector<std::string> told;  // after FILE:
  } rows[] = {
      {"one-line.json", "[1,2,3,4,5,6,7]\n", {"1: elements 0 to 6: not an object"}},
      {"scattered.json", "[1, {\"number\": 1}, 2, 3]\n", {"1: elements 0, 2, 3: not an object"}},
      {"lines.json",
       "[\n"
       "  {\"number\": 1, \"name\": \"ONE\", \"colour\": \"red\"},\n"
       "  {\"number\": 2, \"name\": \"TWO\"},\n"
       "  {\"number\": 3, \"name\": \"\xCE\xB1\"}, {\"number\": 2}\n"
       "]\n",
       {"2: element 0: unknown field colour",
        "4: element 2: name holds \xCE\xB1 (U+03B1), a character that an error-message file "
        "cannot hold",
        "4: element 3: number 2 is already on line 3"}},
      {"broken.json",
       "[{\"number\": 1},\n {\"number\": 2,, }]\n",
       {"2: malformed JSON: syntax error while parsing object key - unexpected ','; expected "
        "string literal"}},
      {"in.csv",
       "number,name,text\n1,ONE,\n2,TWO\n3,THREE,\xE2\x86\x92\n",
       {"3: expected 3 fields, found 2",
        "4: text holds \xE2\x86\x92 (U+2192), a character that an error-message file cannot "
        "hold"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string input = InputFile(row.file, row.input);
    // The rows share one error file, which works because each import must fail and leave it empty;
    // a record that slipped in would show in the list after the loop.
    const ProgramResult result = Run({"import", path, input});
    EXPECT_EQ(result.exitStatus, 3);
    std::string expected;
    for (const std::string& told : row.told)
      expected += input + ":" + told + "\n";
    // The whole error output is compared, so the order of the problems and their number are fixed
    // as well as their wording.
    EXPECT_EQ(result.err, expected + "errfile: nothing was written\n");
  }
  EXPECT_EQ(Run({"list", path}).out, "");
}

TEST_F(ErrfileInput, ADryRunChecksEverythingAndWritesNothing) {
  const std::string path = NewFile();
  // With record 7 already there, in.csv brings two new numbers and one that clashes, which gives
  // the counts "2 new, 1 replaced" below.
  ASSERT_EQ(Run({"set", path, "7", "--name", "SEVEN"}).exitStatus, 0);
  const std::string bytes = Slurp(path);
  const std::string input =
      InputFile("in.csv", "number,name,text\n1,ONE,new\n7,SEVEN,replaced\n8,EIGHT,new\n");
  const std::string one = InputFile("one.csv", "number,name,text\n1,ONE,\n");
  // Taken once both inputs exist, so that anything errfile itself leaves in the folder shows up as
  // a difference.
  const std::vector<std::string> unchanged = tooltest::Entries(dir_.Path().string());

  const ProgramResult refused = Run({"import", "--dry-run", path, input});
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_EQ(refused.err, input +
                             ":3: number 7 is already in the file (--replace overwrites)\n"
                             "errfile: nothing was written\n");
  EXPECT_EQ(refused.out, "");
  const ProgramResult counted = Run({"import", path, input, "--dry-run", "--replace"});
  EXPECT_EQ(counted.exitStatus, 0) << counted.err;
  EXPECT_EQ(counted.out, "3 records would be written (2 new, 1 replaced)\n");
  // Mirroring makes the file hold just the input's records: one.csv has 1 and lacks 7, hence one
  // new and one deleted, with no --replace needed.
  const ProgramResult mirrored = Run({"import", path, one, "--dry-run", "--mirror"});
  EXPECT_EQ(mirrored.out, "1 record would be written (1 new, 0 replaced, 1 deleted)\n")
      << mirrored.err;
  EXPECT_EQ(counted.err, "");
  EXPECT_EQ(Slurp(path), bytes);
  EXPECT_EQ(tooltest::Entries(dir_.Path().string()), unchanged);
  EXPECT_EQ(Run({"list", path}).out, "7\tSEVEN\n");

  // Every problem, where the import itself names the first ten.
  std::string many = "number,name,text\n";
  for (int n = 0; n < 15; ++n)
    many += std::to_string(70000 + n) + ",BIG,\n";
  const std::string bad = InputFile("bad.csv", many);
  const std::vector<std::string> all = Lines(Run({"import", path, bad, "--dry-run"}).err);
  // Fifteen problems and one closing line.
  ASSERT_EQ(all.size(), 16u);
  for (std::size_t n = 0; n < 15; ++n) {
    EXPECT_TRUE(all[n].starts_with(bad + ":" + std::to_string(n + 2) + ": number '700")) << all[n];
  }
  const std::vector<std::string> first = Lines(Run({"import", path, bad}).err);
  // Ten problems, the line that counts the other five, and the closing line; the counting line is
  // therefore at index 10.
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(first[10], "errfile: ... and 5 more problems (--dry-run tells all)");
  EXPECT_EQ(Slurp(path), bytes);
}

// Records another program wrote may hold control bytes; a field with one is
// quoted, so that a reader keeps the row whole.
TEST_F(ErrfileInput, CsvQuotesAFieldThatHoldsAControlByte) {
  const std::string path = NewFile();
  PutForeign(path, 5, "A\aB", "t\x1b[2Jx");
  // The length is given because a plain literal would end at the zero byte: three letters, the
  // zero and two more make 6.
  PutForeign(path, 6, std::string("nul\0in", 6), "plain");
  PutForeign(path, 7, "PLAIN", "tab\there\x7f");
  const std::string csv = dir_.File("out.csv");
  ASSERT_EQ(Run({"export", path, "-o", csv}).exitStatus, 0);
  // The s suffix on the last piece covers the whole joined literal, so the comparison runs past
  // the zero byte in record 6. The text of record 7 is quoted for its 7F byte: a tab alone leaves
  // a field bare, as in the semicolon export above.
  EXPECT_EQ(Slurp(csv),
            "number,name,text\r\n"
            "5,\"A\aB\",\"t\x1b[2Jx\"\r\n"
            "6,\"nul\0in\",plain\r\n"
            "7,PLAIN,\"tab\there\x7f\"\r\n"s);
  // The bytes of the export are checked by now; a missing sqlite3 skips just the second opinion of
  // another CSV reader.
  const std::string sqlite = testsupport::FindOnPath("sqlite3");
  if (sqlite.empty()) GTEST_SKIP() << "no sqlite3 shell to read the CSV with";
  // Import and query run in one process because a :memory: database ends with it. Comparing in hex
  // makes control bytes visible: 410742 is A, the bell byte 07 and B. Record 6, with its zero
  // byte, is left out of the query.
  const ProgramResult read = testsupport::RunProgram(
      {sqlite, ":memory:", ".import --csv " + csv + " t",
       "SELECT number || ':' || hex(name) || ':' || hex(text) FROM t WHERE number <> 6"});
  EXPECT_EQ(read.out, "5:410742:741B5B324A78\n7:504C41494E:74616209686572657F\n") << read.err;
}

}  // namespace
