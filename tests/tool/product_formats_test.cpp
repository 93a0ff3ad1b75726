// The formats that go into a product, each read by the real tool that
// reads it: a C source and its header built by cc and g++ and run, a
// gencat source compiled by gencat and read back with catgets, an mc
// source compiled by windmc. The expected texts come from errfile's JSON
// export and reach the C programs as bytes, never through our escaping.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "errorfile/error_record.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_child.h"
#include "tests/tool/product_support.h"
#include "tool/tool_file.h"

namespace {

using producttest::Errfile;
using producttest::Record;
using testsupport::ProgramResult;

// What a product's file holds at its edges: the lowest and highest
// numbers, zero and gaps, quotes and backslashes, printf's and mc's %, the
// ends of comments, trigraphs, Windows-1252 letters and a text of 900.
const std::vector<Record> Sample = {
    {-32768, "LOWEST", "first of all"},
    {-7, "class", "say \"hi\" to C:\\dir\\ and 100%"},
    {0, "", ""},
    {4, "KEY_NOT_FOUND", "%s not found */ /* ?\?= ?\?/ ?\?' ?\?( %1 %n %0 %% \\"},
    {31, "caf\xC3\xA9 \xE2\x82\xAC",
     "Windows-1252: \xC3\xA9 \xE2\x82\xAC \xC3\x9F \xC5\x93 \xE2\x80\x94 "
     "\xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\x81"},
    {2000, ".", "."},
    {32767, "EOF", "last"},
};

// The names C is given for the records, the foreign one among them.
const std::map<int, std::string> CNames = {
    {-32768, "LOWEST"}, {-7, "class_"}, {0, "ERROR_0"},       {4, "KEY_NOT_FOUND"}, {12, "FOREIGN"},
    {31, "caf_"},       {100, "LONG"},  {2000, "ERROR_2000"}, {32767, "EOF_"}};

// Builds 900 euro signs: 2700 bytes as UTF-8, but 900 in Windows-1252, where the sign takes one
// byte.
std::string Long() {
  std::string text;
  for (int i = 0; i < 900; ++i)
    text += "\xE2\x82\xAC";
  return text;
}

// The C declarations of the records as bytes, and a table of them named
// expected: {number, name, text}.
std::string ExpectedTable(const std::vector<Record>& records, int offset) {
  // The byte arrays gather in table and the rows that point to them in rows. They are joined only
  // at the end, because C needs name0 and text0 declared before the initializer that uses them.
  std::string table;
  std::string rows;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string n = std::to_string(i);
    table += "static const unsigned char name" + n +
             "[] = " + producttest::CBytes(records[i].Name) + ";\nstatic const unsigned char text" +
             n + "[] = " + producttest::CBytes(records[i].Text) + ";\n";
    // The number is stored as the product should show it, with the offset already added: record
    // -32768 with offset 32769 becomes 1.
    rows +=
        "    {" + std::to_string(records[i].Number + offset) + ", name" + n + ", text" + n + "},\n";
  }
  return table +
         "static const struct {\n  int number;\n  const unsigned char *name;\n  const unsigned "
         "char *text;\n} expected[] = {\n" +
         rows +
         "};\nstatic const int expectedCount = (int)(sizeof expected / sizeof expected[0]);\n";
}

// Gives a test its own temporary folder and the records it expects. A test calls SampleFile first,
// since that call both writes app.err and fills expected_, from which the C programs and the mc
// checks are made.
class ProductFormats : public testing::Test {
 protected:
  // The sample, a text of 900 and a record another program wrote with line
  // breaks, controls and DEL in its text.
  std::string SampleFile() {
    const std::string path = dir_.File("app.err");
    std::vector<Record> records = Sample;
    records.push_back({100, "LONG", Long()});
    EXPECT_TRUE(producttest::MakeErrorFile(path, records));
    {
      // The inner block ends the ToolFile's life before Exported starts errfile on the same path.
      ToolFile file(path);
      EXPECT_TRUE(file.Open(false));
      const std::string text = "line\r\nbreak\nand\rcr \x1b[2J\ttab \x7f";
      EXPECT_TRUE(file.Insert(ErrorRecord{12, "FOREIGN", ""}));
      // The record goes in with an empty text, then the raw bytes are copied over the text field
      // in the data buffer and Update stores them. The line breaks, ESC and DEL thus reach the
      // file without passing through errfile's import.
      std::copy(text.begin(), text.end(), file.Records().DataBuffer() + ErrorRecord::TextOffset);
      file.Records().Update();
      EXPECT_EQ(file.Status(), BTR_SUCCESS);
    }
    // Seven sample records, LONG and FOREIGN make nine. The expectation is read back from the
    // file, so it also covers the foreign record, which is not in records.
    expected_ = producttest::Exported(path);
    EXPECT_EQ(expected_.size(), records.size() + 1);
    return path;
  }

  std::string Folder(const std::string& name) {
    const std::string folder = dir_.File(name);
    std::filesystem::create_directories(folder);
    return folder;
  }

  static ProgramResult Run(const std::vector<std::string>& argv,
                           const testsupport::ChildSetting& setting = {}) {
    return testsupport::RunProgram(argv, "", setting);
  }

  testsupport::TempDir dir_;
  std::vector<Record> expected_;
};

// Compiles the exported C source under four C standards, links it to a generated program that
// looks up a wide range of numbers, then links the same object into a C++ program. Both the
// default prefix and offset and chosen ones go through this.
TEST_F(ProductFormats, CSourceFindsEveryTextAndNameAndNothingElse) {
  const std::string cc = testsupport::FindOnPath("cc");
  const std::string cxx = testsupport::FindOnPath("g++");
  if (cc.empty()) GTEST_SKIP() << "no C compiler (cc)";
  if (cxx.empty()) GTEST_SKIP() << "no C++ compiler (g++)";
  const std::string path = SampleFile();
  // The first row gives no options, so app_errors_ has to come from the name of the output file.
  // The offset 40000 in the second moves the records to 7232 up to 72767, beyond 16 bits.
  const struct {
    std::vector<std::string> options;
    const char* prefix;
    int offset;
  } rows[] = {{{}, "app_errors_", 0}, {{"--prefix", "APP_", "--offset", "40000"}, "APP_", 40000}};
  for (const auto& row : rows) {
    // The prefix doubles as a folder name, so the two rows keep their sources and programs apart.
    const std::string folder = Folder(row.prefix);
    // No --format is given: the .c ending of the output selects the C source, and app_errors.h is
    // expected beside it.
    std::vector<std::string> args = {"export", path, "-o", folder + "/app_errors.c"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ProgramResult exported = Errfile(args);
    ASSERT_EQ(exported.exitStatus, 0) << exported.err;
    const std::string prefix = row.prefix;
    const std::string offset = std::to_string(row.offset);
    // The #if works only with macros: the preprocessor takes an unknown identifier as 0, so an
    // enum constant would give 0 != 4 and reach the #error. The program then checks INT_MIN,
    // INT_MAX and 40000 numbers on either side of the offset, for example 0 to 80000 for offset
    // 40000. A number in the table must give its exact text and name; for one outside it both
    // lookups must return NULL.
    producttest::Write(
        folder + "/check.c",
        "#include \"app_errors.h\"\n#include <limits.h>\n#include <stdio.h>\n#include "
        "<string.h>\n\n"
        "#if " +
            prefix + "KEY_NOT_FOUND != 4 + " + offset + " || " + prefix + "LOWEST != -32768 + " +
            offset + " || " + prefix + "class != -7 + " + offset +
            "\n#error the constants\n#endif\n\n" + ExpectedTable(expected_, row.offset) +
            "\nstatic int check(int number)\n{\n  int i;\n  const char *text = " + prefix +
            "text(number);\n  const char *name = " + prefix +
            "name(number);\n  for (i = 0; i < expectedCount; ++i) {\n"
            "    if (expected[i].number != number) continue;\n"
            "    if (text != NULL && name != NULL && strcmp(text, (const char *)expected[i].text) "
            "== 0 && strcmp(name, (const char *)expected[i].name) == 0)\n      return 0;\n"
            "    printf(\"%d: not its text and name\\n\", number);\n    return 1;\n  }\n"
            "  if (text == NULL && name == NULL) return 0;\n"
            "  printf(\"%d: found, but not in the file\\n\", number);\n  return 1;\n}\n\n"
            "int main(void)\n{\n  long number;\n  int failures = check(INT_MIN) + check(INT_MAX);\n"
            "  for (number = " +
            offset + " - 40000L; number <= " + offset +
            " + 40000L; ++number)\n    failures += check((int)number);\n"
            "  printf(\"%d failures\\n\", failures);\n  return failures != 0;\n}\n");
    // Linking this needs C linkage for the lookups, and the static_assert needs a constant
    // expression. The comparison covers the 12 characters of "%s not found"; 5 is a gap in the
    // sample, so its name must be nullptr.
    producttest::Write(
        folder + "/unit.cpp",
        "#include \"app_errors.h\"\n#include <cstring>\n\n"
        "static_assert(" +
            prefix + "KEY_NOT_FOUND == 4 + " + offset +
            ", \"a constant\");\n\nint main() {\n  const char* text = " + prefix + "text(4 + " +
            offset +
            ");\n  if (text == nullptr || std::strncmp(text, \"%s not found\", 12) != "
            "0) return 1;\n  return " +
            prefix + "name(5 + " + offset + ") == nullptr ? 0 : 1;\n}\n");
    // The standards differ in what they do to a text: gcc replaces trigraphs in the strict modes
    // up to c17, while C23 dropped them. The last pass leaves the c2x object in app.o, and the C++
    // program below links that one.
    for (const char* standard : {"-std=c99", "-std=c11", "-std=c17", "-std=c2x"}) {
      const std::string where = std::string(row.prefix) + " " + standard;
      const std::vector<std::string> strict = {standard, "-Wall", "-Wextra", "-pedantic",
                                               "-Werror"};
      std::vector<std::string> source = {cc, "-c", folder + "/app_errors.c", "-o",
                                         folder + "/app.o"};
      // The flags go in after the compiler's name, at index 1, because argv[0] has to stay the
      // program to run.
      source.insert(source.begin() + 1, strict.begin(), strict.end());
      const ProgramResult built = Run(source);
      ASSERT_EQ(built.exitStatus, 0) << where << built.err;
      std::vector<std::string> check = {cc, folder + "/check.c", folder + "/app.o", "-o",
                                        folder + "/check"};
      check.insert(check.begin() + 1, strict.begin(), strict.end());
      const ProgramResult linked = Run(check);
      ASSERT_EQ(linked.exitStatus, 0) << where << linked.err;
      const ProgramResult checked = Run({folder + "/check"});
      // A broken lookup could print a line for about 80000 numbers, so the failure message keeps
      // only the first 2000 characters.
      EXPECT_EQ(checked.exitStatus, 0) << where << checked.out.substr(0, 2000);
      EXPECT_EQ(checked.out, "0 failures\n") << where;
    }
    // The header serves C++; the C object links into a C++ program.
    const ProgramResult unit =
        Run({cxx, "-std=c++17", "-Wall", "-Wextra", "-pedantic", "-Werror", folder + "/unit.cpp",
             folder + "/app.o", "-o", folder + "/unit"});
    ASSERT_EQ(unit.exitStatus, 0) << unit.err;
    EXPECT_EQ(Run({folder + "/unit"}).exitStatus, 0) << row.prefix;
  }
}

// Covers the requests c-source must refuse and what they leave behind, then the same export with
// numbers that fit. Exit status 2 stands for a request that cannot be used, 3 for records the
// format cannot hold.
TEST_F(ProductFormats, CSourceWritesBothFilesOrLeavesBothAsTheyWere) {
  const std::string path = SampleFile();
  const ProgramResult piped = Errfile({"export", path, "--format", "c-source"});
  EXPECT_EQ(piped.exitStatus, 2);
  EXPECT_EQ(piped.out, "");
  EXPECT_NE(piped.err.find("c-source writes two files"), std::string::npos) << piped.err;
  // An output named x.h would be the header's own name, so the source has no name left; the
  // message has to suggest x.c.
  const ProgramResult itself =
      Errfile({"export", path, "--format", "c-source", "-o", dir_.File("x.h")});
  EXPECT_EQ(itself.exitStatus, 2);
  EXPECT_NE(itself.err.find("name it " + dir_.File("x.c")), std::string::npos) << itself.err;

  // Both files exist beforehand with known contents, so a refusal that had already replaced one of
  // them would show. With offset 2147483000 record 100 still fits, as 2147483100, but 2000 and
  // 32767 pass 2147483647.
  const std::string folder = Folder("out");
  producttest::Write(folder + "/app.c", "old source");
  producttest::Write(folder + "/app.h", "old header");
  // Numbers past an int: refused, every one named, and neither file touched.
  const ProgramResult refused =
      Errfile({"export", path, "-o", folder + "/app.c", "--offset", "2147483000"});
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_NE(refused.err.find("c-source cannot hold record 2000 (.) as 2147485000: its numbers go "
                             "from -2147483647 to 2147483647\n"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("record 32767 (EOF) as 2147515767"), std::string::npos);
  EXPECT_NE(refused.err.find("nothing was written"), std::string::npos);
  EXPECT_EQ(producttest::Slurp(folder + "/app.c"), "old source");
  EXPECT_EQ(producttest::Slurp(folder + "/app.h"), "old header");
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    entries.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no particular order, hence the sort. Comparing the whole
  // list also catches a temporary file left in the folder.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"app.c", "app.h"}));

  // Without the offset the same command succeeds over the existing files, and the lookup is called
  // app_text after app.c.
  ASSERT_EQ(Errfile({"export", path, "-o", folder + "/app.c"}).exitStatus, 0);
  EXPECT_NE(producttest::Slurp(folder + "/app.c").find("const char *app_text(int number)\n{"),
            std::string::npos);
  EXPECT_NE(producttest::Slurp(folder + "/app.h").find("const char *app_text(int);"),
            std::string::npos);
}

// Exports the sample as a message source, lets gencat compile it and reads the catalogue through
// the C library, number by number, with a small generated program.
TEST_F(ProductFormats, GencatCompilesTheMsgAndCatgetsReadsEveryText) {
  const std::string gencat = testsupport::FindOnPath("gencat");
  const std::string cc = testsupport::FindOnPath("cc");
  if (gencat.empty()) GTEST_SKIP() << "no gencat (libc-bin)";
  if (cc.empty()) GTEST_SKIP() << "no C compiler (cc)";
  const std::string path = SampleFile();
  const std::string msg = dir_.File("app.msg");
  // gencat's numbers start at 1.
  const ProgramResult exported = Errfile({"export", path, "-o", msg, "--offset", "32769"});
  ASSERT_EQ(exported.exitStatus, 0) << exported.err;
  const std::string catalogue = dir_.File("app.cat");
  // The texts are UTF-8, so gencat runs in a UTF-8 locale to read their characters. Its stderr
  // must stay empty too, so a mere warning fails the test.
  const ProgramResult compiled =
      Run({gencat, catalogue, msg}, testsupport::ChildSetting::Adding({"LC_ALL=C.UTF-8"}));
  ASSERT_EQ(compiled.exitStatus, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");
  // catgets returns the very pointer it was given when a message is missing, so the program
  // compares addresses with absent to tell a gap from a text. Record 0, numbered 32769 here, has
  // an empty text and must come back empty, not as absent. With this offset the records run from 1
  // to 65536, and the loop to 70000 looks past the last one.
  producttest::Write(
      dir_.File("read.c"),
      "#include <nl_types.h>\n#include <stdio.h>\n#include <string.h>\n\n" +
          ExpectedTable(expected_, 32769) +
          "\nint main(int argc, char **argv)\n{\n"
          "  static const char absent[] = \"\\001absent\";\n  int number, i, failures = 0;\n"
          "  nl_catd catalogue = catopen(argv[1], NL_CAT_LOCALE);\n  (void)argc;\n"
          "  if (catalogue == (nl_catd)-1) { perror(argv[1]); return 2; }\n"
          "  for (number = 1; number <= 70000; ++number) {\n"
          "    const char *text = catgets(catalogue, 1, number, absent);\n"
          "    const unsigned char *wanted = NULL;\n"
          "    for (i = 0; i < expectedCount; ++i)\n"
          "      if (expected[i].number == number) wanted = expected[i].text;\n"
          "    if (wanted == NULL ? text == absent : strcmp(text, (const char *)wanted) == 0) "
          "continue;\n"
          "    printf(\"%d: [%s]\\n\", number, text);\n    ++failures;\n  }\n"
          "  catclose(catalogue);\n  printf(\"%d failures\\n\", failures);\n"
          "  return failures != 0;\n}\n");
  const ProgramResult built =
      Run({cc, "-Wall", "-Wextra", "-Werror", dir_.File("read.c"), "-o", dir_.File("read")});
  ASSERT_EQ(built.exitStatus, 0) << built.err;
  const ProgramResult read = Run({dir_.File("read"), catalogue});
  EXPECT_EQ(read.exitStatus, 0) << read.out.substr(0, 2000) << read.err;
  EXPECT_EQ(read.out, "0 failures\n");
}

// Records gencat or mc cannot number are named, every one, and nothing is
// written, to a file or to standard output.
TEST_F(ProductFormats, NumbersTheCompilerCannotTakeAreNamed) {
  const std::string path = SampleFile();
  // In each row named holds what the message must contain and notNamed what it must not. For msg
  // with offset 1, record 0 becomes 1 and fits while -7 becomes -6 and does not; for mc with
  // offset 40000, -32768 becomes 7232 and fits while 32767 becomes 72767. The blank after "record
  // 4 " ends the number, so a longer one cannot match.
  const struct {
    std::vector<std::string> options;
    std::vector<const char*> named;
    std::vector<const char*> notNamed;
  } rows[] = {
      {{"--format", "msg"},
       {"msg cannot hold record -32768 (LOWEST): its numbers go from 1 to 2147483647\n",
        "msg cannot hold record -7 (class):", "msg cannot hold record 0:"},
       {"record 4 "}},
      {{"--format", "msg", "--offset", "1"},
       {"msg cannot hold record -32768 (LOWEST) as -32767:", "record -7 (class) as -6:"},
       {"record 0"}},
      {{"--format", "mc"},
       {"mc cannot hold record -32768 (LOWEST): its numbers go from 0 to 65535\n",
        "record -7 (class):"},
       {"record 0", "record 32767"}},
      {{"--format", "mc", "--offset", "40000"},
       {"mc cannot hold record 32767 (EOF) as 72767: its numbers go from 0 to 65535\n"},
       {"record -32768", "record 2000 "}},
  };
  for (const auto& row : rows) {
    // options[1] is the format's name, so a row has to begin with --format.
    const std::string where = row.options[1] + (row.options.size() > 2 ? " --offset" : "");
    for (const bool toFile : {true, false}) {
      std::vector<std::string> args = {"export", path};
      args.insert(args.end(), row.options.begin(), row.options.end());
      const std::string out = dir_.File("out." + row.options[1]);
      if (toFile) args.insert(args.end(), {"-o", out});
      const ProgramResult refused = Errfile(args);
      EXPECT_EQ(refused.exitStatus, 3) << where;
      EXPECT_EQ(refused.out, "") << where;
      EXPECT_FALSE(std::filesystem::exists(out)) << where;
      for (const char* named : row.named)
        EXPECT_NE(refused.err.find(named), std::string::npos) << where << ": " << refused.err;
      for (const char* notNamed : row.notNamed)
        EXPECT_EQ(refused.err.find(notNamed), std::string::npos) << where << ": " << refused.err;
      // The hint about --offset has to close the message, after the last record named.
      EXPECT_TRUE(refused.err.ends_with(
          "errfile: nothing was written (--offset N adds N to every number)\n"))
          << refused.err;
    }
  }
}

// Reads up to four bytes, lowest first: 09 04 gives 0x0409. Bytes past the end count as 0, so a
// short file cannot cause a read out of bounds.
std::uint32_t Little(const std::string& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// The message table of a .bin windmc writes: its blocks of ids, each entry
// a length, flags (1: UTF-16) and the text, as UTF-8.
std::map<std::uint32_t, std::string> MessageTable(const std::string& bin) {
  std::map<std::uint32_t, std::string> messages;
  // The table begins with the number of blocks. A block takes 12 bytes: lowest id, highest id and
  // the offset of its first entry, so block 0 lies at 4, 8 and 12 and block 1 at 16, 20 and 24.
  const std::uint32_t blocks = Little(bin, 0, 4);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    const std::uint32_t low = Little(bin, 4 + 12 * b, 4);
    const std::uint32_t high = Little(bin, 8 + 12 * b, 4);
    std::size_t at = Little(bin, 12 + 12 * b, 4);
    for (std::uint32_t id = low; id <= high && at + 4 <= bin.size(); ++id) {
      // The length counts the entry's four bytes of length and flags as well as its text, so the
      // text ends at at + length and the next entry begins there.
      const std::size_t length = Little(bin, at, 2);
      const bool wide = (Little(bin, at + 2, 2) & 1) != 0;
      std::string text;
      for (std::size_t i = at + 4; i + (wide ? 1 : 0) < at + length && i < bin.size();
           i += wide ? 2 : 1) {
        const std::uint32_t c = wide ? Little(bin, i, 2) : static_cast<unsigned char>(bin[i]);
        // A zero ends the text; the padding that fills up the entry is not part of it.
        if (c == 0) break;
        // Writes the character as one, two or three bytes of UTF-8. The euro sign, 0x20AC, takes
        // the last branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
        if (c < 0x80) {
          text += static_cast<char>(c);
        } else if (c < 0x800) {
          text += static_cast<char>(0xC0 | (c >> 6));
          text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          text += static_cast<char>(0xE0 | (c >> 12));
          text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          text += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      messages[id] = text;
      // An entry of length 0 would keep the loop on the same spot, so the position jumps past the
      // end and the loop's condition stops it.
      at += length == 0 ? bin.size() : length;
    }
  }
  return messages;
}

// A message as FormatMessage gives it without inserts: %% a percent, %n a
// line break (CR LF), %r a CR, %t a tab, %b a blank, %. and %! themselves,
// %0 the end; the line end mc puts after the text's last line dropped.
std::string Formatted(const std::string& message) {
  std::string text;
  for (std::size_t i = 0; i < message.size(); ++i) {
    // An ordinary character is copied, and so is a % at the very end, which has nothing after it
    // to form an escape.
    if (message[i] != '%' || i + 1 == message.size()) {
      text += message[i];
      continue;
    }
    const char kind = message[++i];
    // Returns before the trimming below, so a line break written ahead of %0 stays in the text.
    if (kind == '0') return text;
    if (kind == 'n') text += "\r\n";
    if (kind == 'r') text += '\r';
    if (kind == 't') text += '\t';
    if (kind == 'b') text += ' ';
    if (kind == '%' || kind == '.' || kind == '!') text += kind;
    // An insert, which no text of ours may start.
    if (kind >= '1' && kind <= '9') text += "<insert>";
  }
  // Only one line end is dropped, as CR LF or as a bare LF; a break that belongs to the text
  // itself stays before it.
  if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

// A text's line breaks as Windows writes them.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips the CR of a CR LF, because the LF that follows writes both again.
    // "line\r\nbreak\nand\rcr" becomes "line\r\nbreak\r\nand\rcr": the lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
  }
  return out;
}

// Compiles the exported mc source with windmc, then checks its two results: the names through the
// generated header, and the texts through the binary message table, decoded by MessageTable and
// Formatted.
TEST_F(ProductFormats, WindmcCompilesTheMcWithEveryNameAndText) {
  const std::string windmc = testsupport::FindOnPath("x86_64-w64-mingw32-windmc");
  if (windmc.empty()) GTEST_SKIP() << "no x86_64-w64-mingw32-windmc (binutils-mingw-w64-x86-64)";
  const std::string cc = testsupport::FindOnPath("cc");
  if (cc.empty()) GTEST_SKIP() << "no C compiler (cc)";
  const std::string path = SampleFile();
  const std::string folder = Folder("mc");
  // mc's ids start at 0.
  const ProgramResult exported =
      Errfile({"export", path, "-o", folder + "/app.mc", "--offset", "32768"});
  ASSERT_EQ(exported.exitStatus, 0) << exported.err;
  // Code page 65001 tells windmc that the source is UTF-8. The header and the message table both
  // go into the test's folder. The offset 32768 puts the records at 0 to 65535, exactly the range
  // mc takes.
  const ProgramResult compiled =
      Run({windmc, "-C", "65001", "-h", folder, "-r", folder, folder + "/app.mc"},
          testsupport::ChildSetting::Adding({}));
  ASSERT_EQ(compiled.exitStatus, 0) << compiled.err << producttest::Slurp(folder + "/app.mc");
  std::string check = "#include \"app.h\"\n";
  // One assertion per record ties its C name to its shifted number, such as FOREIGN == 32780.
  // CNames.at throws for a number without an entry, so a new sample record needs one there as
  // well.
  for (const Record& record : expected_)
    check += "_Static_assert(" + CNames.at(record.Number) +
             " == " + std::to_string(record.Number + 32768) + ", \"" + CNames.at(record.Number) +
             "\");\n";
  producttest::Write(folder + "/check.c", check);
  const ProgramResult names = Run({cc, "-std=c11", "-Wall", "-Wextra", "-pedantic", "-Werror",
                                   "-fsyntax-only", folder + "/check.c"});
  EXPECT_EQ(names.exitStatus, 0) << names.err << producttest::Slurp(folder + "/app.h");

  const std::map<std::uint32_t, std::string> messages =
      MessageTable(producttest::Slurp(folder + "/MSG00409.bin"));
  // Equal counts, together with every expected id being found below, leave no room for an extra
  // message.
  EXPECT_EQ(messages.size(), expected_.size());
  for (const Record& record : expected_) {
    const auto found = messages.find(static_cast<std::uint32_t>(record.Number + 32768));
    ASSERT_NE(found, messages.end()) << record.Number;
    EXPECT_EQ(Formatted(found->second), WithCrLf(record.Text)) << record.Number;
  }
}

// The foreign record's ESC would steer the terminal it is shown on; to a
// file every byte stays.
TEST_F(ProductFormats, AnMcOnATerminalShowsControlsVisible) {
  if (const std::string why = testsupport::WhyNoPseudoTerminal(); !why.empty()) GTEST_SKIP() << why;
  const std::string path = SampleFile();
  // Only the output is a terminal here, and no -o is given, so the mc source itself goes to the
  // screen.
  testsupport::TerminalChild terminal(
      {testsupport::BuiltProgram("errfile"), "export", path, "--format", "mc", "--offset", "32768"},
      testsupport::OnTerminal::Output);
  EXPECT_EQ(terminal.Wait(), 0);
  // No raw ESC may reach the terminal; the next check wants it spelled out as the four characters
  // \x1b. The export to a file afterwards must hold the real byte.
  EXPECT_EQ(terminal.Terminal().find('\x1b'), std::string::npos);
  EXPECT_NE(terminal.Terminal().find("cr \\x1b[2J"), std::string::npos) << terminal.Terminal();
  const std::string mc = dir_.File("app.mc");
  ASSERT_EQ(Errfile({"export", path, "-o", mc, "--offset", "32768"}).exitStatus, 0);
  EXPECT_NE(producttest::Slurp(mc).find("cr \x1b[2J\ttab"), std::string::npos);
}

TEST_F(ProductFormats, EachFormatTakesOnlyTheOptionsItUses) {
  const std::string path = SampleFile();
  // The last four rows test the values, not the choice of option. A prefix cannot begin with a
  // digit, "A__" holds the double underscore C++ reserves, and "type" would make the name lookup
  // typename, a C++ keyword. The c-source row names an output because that format is refused
  // without one for another reason.
  const struct {
    std::vector<std::string> options;
    const char* said;
  } rows[] = {
      {{"--format", "csv", "--prefix", "APP_"},
       "--prefix is for c-header, c-source or mc, not csv"},
      {{"--format", "json", "--offset", "1"},
       "--offset is for c-header, c-source, msg or mc, not json"},
      {{"--format", "msg", "--prefix", "APP_"}, "not msg"},
      {{"--format", "c-header", "--prefix", "9_"}, "the prefix '9_' cannot start a C name"},
      {{"--format", "mc", "--prefix", "A__"}, "the prefix 'A__' cannot start a C name"},
      {{"--format", "c-source", "-o", "x.c", "--prefix", "type"}, "a lookup would be typename"},
      {{"--format", "c-header", "--offset", "many"}, "--offset"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"export", path};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ProgramResult refused = Errfile(args);
    // These are refused as unusable requests, with status 2 and nothing on standard output.
    EXPECT_EQ(refused.exitStatus, 2) << row.said;
    EXPECT_EQ(refused.out, "") << row.said;
    EXPECT_NE(refused.err.find(row.said), std::string::npos) << refused.err;
  }
}

}  // namespace
