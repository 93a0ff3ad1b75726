/*
 * Checks how messages are written as CSV, JSON and C headers, how rows are read back, and how the
 * registry finds a format. Sample goes through a writer, and the text that comes out goes through
 * the matching reader, whose rows ExpectSameRows compares with the messages. Other tests feed
 * damaged input and check the line and wording of the problems reported. The header tests build up
 * from one identifier to a prefix and then to a whole header with colliding names.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "errorfile/c_header.h"
#include "errorfile/csv_format.h"
#include "errorfile/formats.h"
#include "errorfile/json_format.h"

namespace {

// Holds what formats tend to lose: a negative number, empty fields, commas and quotes, blanks at
// both ends, characters beyond ASCII and a line break inside a text. JsonFormat also relies on the
// order, as it looks up the line of the third message.
const std::vector<Message> Sample = {
    {-7, "MINUS_SEVEN", "below zero"},
    {0, "", ""},
    {4, "Key, \"quoted\"", "a text, with commas and \"quotes\""},
    {31, "  padded  ", "caf\xC3\xA9 \xE2\x82\xAC"},
    {5000, "LAST", "line one\r\nline two"},
};

// An input row keeps its number as text, hence the conversion. A failed ASSERT leaves this
// function but not the test that called it. The size is checked first so that the loop stays
// within the rows read.
void ExpectSameRows(const InputRows& read, const std::vector<Message>& expected) {
  ASSERT_TRUE(read.Problems.empty()) << read.Problems.front().What;
  ASSERT_EQ(read.Rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(read.Rows[i].Number, std::to_string(expected[i].Number));
    EXPECT_EQ(read.Rows[i].Name, expected[i].Name);
    EXPECT_EQ(read.Rows[i].Text, expected[i].Text);
  }
}

TEST(CsvFormat, WritesRfc4180AndReadsItBack) {
  std::ostringstream out;
  WriteCsv(out, Sample);
  const std::string csv = out.str();
  EXPECT_TRUE(csv.starts_with("number,name,text\r\n"));
  // A field with a comma or quotes is put in quotes, and each quote inside it is doubled.
  EXPECT_NE(csv.find("4,\"Key, \"\"quoted\"\"\","), std::string::npos);
  ExpectSameRows(ReadCsv(csv), Sample);
}

TEST(CsvFormat, RowsKnowTheirLinesAndColumnsGoByHeader) {
  const std::string csv =
      "text,number,name\n"
      "\"two\nlines\",1,ONE\n"
      "\n"
      "plain,2,TWO\n";
  const InputRows read = ReadCsv(csv);
  ASSERT_TRUE(read.Problems.empty());
  ASSERT_EQ(read.Rows.size(), 2u);
  EXPECT_EQ(read.Rows[0].Line, 2u);
  EXPECT_EQ(read.Rows[0].Text, "two\nlines");
  EXPECT_EQ(read.Rows[1].Line, 5u);
  EXPECT_EQ(read.Rows[1].Name, "TWO");
}

TEST(CsvFormat, ProblemsNameTheirLine) {
  const struct {
    const char* csv;
    std::size_t line;
    const char* what;
  } rows[] = {
      {"number,name,text\n1,a,b\n2,a\n", 3, "expected 3 fields, found 2"},
      {"number,name,text\n1,a,b\n2,a\"b,c\n", 3, "malformed CSV"},
      {"number,name,text\n1,a,\"never ends\n", 2, "malformed CSV"},
      {"number,label,text\n", 1, "the header has no column name"},
      {"", 0, "no header row"},
  };
  for (const auto& row : rows) {
    const InputRows read = ReadCsv(row.csv);
    ASSERT_FALSE(read.Problems.empty()) << row.csv;
    EXPECT_EQ(read.Problems.front().Line, row.line) << row.csv;
    EXPECT_NE(read.Problems.front().What.find(row.what), std::string::npos)
        << read.Problems.front().What;
  }
}

TEST(JsonFormat, WritesOneObjectPerLineAndReadsItBack) {
  std::ostringstream out;
  WriteJson(out, Sample);
  const std::string json = out.str();
  EXPECT_TRUE(json.starts_with("[\n  {\"number\":-7,\"name\":\"MINUS_SEVEN\",\"text\":\"below"))
      << json;
  const InputRows read = ReadJson(json);
  ExpectSameRows(read, Sample);
  EXPECT_EQ(read.Rows[2].Line, 4u);
  std::ostringstream empty;
  WriteJson(empty, {});
  EXPECT_EQ(empty.str(), "[]\n");
}

TEST(JsonFormat, ProblemsNameTheirLine) {
  const std::string json =
      "[\n"
      "  {\"number\": 1, \"name\": \"a\", \"text\": \"b\"},\n"
      "  {\"number\": 1.5, \"name\": \"a\"},\n"
      "  {\"name\": \"a\"},\n"
      "  {\"number\": \"12\", \"name\": 3},\n"
      "  [1, 2],\n"
      "  {\"number\": 2, \"colour\": \"red\"}\n"
      "]\n";
  const InputRows read = ReadJson(json);
  // Reading goes on after a bad element: the first object gives the one row, and each of the other
  // five gives one problem. An unknown member such as colour costs the whole object its row.
  ASSERT_EQ(read.Rows.size(), 1u);
  ASSERT_EQ(read.Problems.size(), 5u);
  const std::size_t lines[] = {3, 4, 5, 6, 7};
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(read.Problems[i].Line, lines[i]) << i;
  // These fail as a whole: an object where the array should be, a doubled comma, and a byte that
  // is not UTF-8.
  EXPECT_FALSE(ReadJson("{\"number\": 1}").Problems.empty());
  EXPECT_FALSE(ReadJson("[ {\"number\": 1,, } ]").Problems.empty());
  EXPECT_FALSE(ReadJson("[{\"number\":1,\"name\":\"\xFF\"}]").Problems.empty());
}

// Characters that C does not allow become underscores, and a run of underscores shrinks to one. A
// start with a digit or an underscore gets an E in front, and a name with nothing usable becomes
// ERROR with the number, M standing for minus. Words already taken get an underscore at the end.
// That last check follows the joining with the prefix: type and name make typename, which is
// taken, while type and text make typetext, which is not.
TEST(CHeaderFormat, IdentifiersFromNames) {
  const struct {
    const char* name;
    int number;
    const char* prefix;
    const char* id;
  } rows[] = {
      {"KEY_NOT_FOUND", 4, "", "KEY_NOT_FOUND"},
      {"Key not found!", 4, "", "Key_not_found_"},
      {"2nd try", 7, "", "E_2nd_try"},
      {"_hidden", 8, "", "E_hidden"},
      {"", 9, "", "ERROR_9"},
      {"***", -3, "", "ERROR_M3"},
      {"caf\xC3\xA9", 1, "", "caf_"},
      {"int", 2, "", "int_"},
      // C23's keywords too: the header must not change what they mean.
      {"constexpr", 3, "", "constexpr_"},
      {"typeof_unqual", 8, "", "typeof_unqual_"},
      // C++'s words and alternative tokens cannot be macros there.
      {"and", 1, "", "and_"},
      {"class", 1, "", "class_"},
      {"delete", 1, "", "delete_"},
      {"bool", 1, "", "bool_"},
      // The standard headers' macros and names.
      {"EOF", 1, "", "EOF_"},
      {"assert", 1, "", "assert_"},
      {"NDEBUG", 1, "", "NDEBUG_"},
      {"EINTR", 1, "", "EINTR_"},
      {"EXIT_FAILURE", 1, "", "EXIT_FAILURE_"},
      {"SIZE_MAX", 1, "", "SIZE_MAX_"},
      {"malloc", 1, "", "malloc_"},
      // The implementation's forms: a leading underscore, two in a row.
      {"_Bool", 1, "", "E_Bool"},
      {"__x", 1, "", "E_x"},
      {"CAF__", 1, "", "CAF_"},
      {"a__b", 1, "", "a_b"},
      {"caf\xC3\xA9 !", 1, "", "caf_"},
      // A prefix stands before every name and takes it out of the library's.
      {"EOF", 1, "APP_", "APP_EOF"},
      {"_hidden", 8, "APP_", "APP_hidden"},
      {"2nd try", 7, "APP_", "APP_2nd_try"},
      {"", 9, "APP_", "APP_ERROR_9"},
      {"404", 9, "APP_", "APP_404"},
      {"x", 1, "APP", "APPx"},
      {"text", 1, "type", "typetext"},
      {"name", 1, "type", "typename_"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(IdentifierFor(row.name, row.number, row.prefix), row.id) << row.name;
}

// A prefix is refused where a name would be altered: two underscores in a row or a hyphen are an
// error here, not something to replace.
TEST(CHeaderFormat, APrefixIsTheStartOfAName) {
  for (const char* fits : {"", "APP_", "app", "A1_b"})
    EXPECT_FALSE(PrefixProblem(fits).has_value()) << fits;
  for (const char* refused : {"_APP", "1APP", "A__B", "my-app", "caf\xC3\xA9", "A B"})
    EXPECT_TRUE(PrefixProblem(refused).has_value()) << refused;
}

TEST(CHeaderFormat, CollisionsAreResolvedAndReported) {
  // The first DUP keeps its name, and later ones add their number: 2 gives DUP_2 and -2 gives
  // DUP_M2. The record really named DUP_2 then finds its name taken and becomes DUP_2_3, so three
  // names are reported as changed.
  const CHeader header = MakeCHeader(
      {{1, "DUP", "first */ text"}, {2, "DUP", ""}, {-2, "DUP", ""}, {3, "DUP_2", ""}}, "my.err");
  EXPECT_NE(header.Text.find("#ifndef ERRFILE_MY_ERR_H\n"), std::string::npos);
  EXPECT_NE(MakeCHeader({}, "app_errors.h").Text.find("#ifndef ERRFILE_APP_ERRORS_H\n"),
            std::string::npos);
  // A comment end inside the text is split by a blank, or the rest of the text would become code.
  EXPECT_NE(header.Text.find("#define DUP 1 /* first * / text */\n"), std::string::npos);
  EXPECT_NE(header.Text.find("#define DUP_2 2\n"), std::string::npos);
  // The parentheses keep a negative number together when the macro stands in an expression.
  EXPECT_NE(header.Text.find("#define DUP_M2 (-2)\n"), std::string::npos);
  EXPECT_NE(header.Text.find("#define DUP_2_3 3\n"), std::string::npos);
  ASSERT_EQ(header.Renamed.size(), 3u);
  EXPECT_EQ(header.Renamed[0], "2: \"DUP\" -> DUP_2");
}

}  // namespace

namespace {

// The registry finds a format by name and by the output's or input's
// extension, in any letter case, and knows which way each one goes.
TEST(FormatRegistry, ByNameAndByExtensionInAnyCase) {
  // The extension is looked for in the last part of the path alone, so dir.json/plain has none,
  // and a name that is nothing but an extension, such as .csv, counts as having none either.
  const struct {
    const char* path;
    const char* format;  // null: none
  } rows[] = {
      {"out.csv", "csv"},
      {"OUT.CSV", "csv"},
      {"dir.d/x.Json", "json"},
      {"OUT.JSON", "json"},
      {"app_errors.h", "c-header"},
      {"APP.H", "c-header"},
      {"app_errors.c", "c-source"},
      {"APP.C", "c-source"},
      {"app.msg", "msg"},
      {"APP.MC", "mc"},
      {"notes.txt", nullptr},
      {"no-extension", nullptr},
      {"dir.json/plain", nullptr},
      {".csv", nullptr},
      {"fr.po", "po"},
      {"APP.POT", "pot"},
  };
  for (const auto& row : rows) {
    const Format* found = FormatForPath(row.path);
    if (row.format == nullptr) {
      EXPECT_EQ(found, nullptr) << row.path;
    } else {
      ASSERT_NE(found, nullptr) << row.path;
      EXPECT_EQ(found->Name, row.format) << row.path;
    }
  }
  for (const Format& format : Formats()) {
    // Compares addresses: the lookup hands out the registry's own entry, not a copy.
    EXPECT_EQ(FindFormat(format.Name), &format);
    EXPECT_TRUE(format.CanWrite());
  }
  // Names must match in case, unlike extensions.
  EXPECT_EQ(FindFormat("CSV"), nullptr);
  EXPECT_EQ(WritableFormatNames(), (std::vector<std::string>{"csv", "json", "c-header", "c-source",
                                                             "msg", "mc", "pot", "po"}));
  EXPECT_EQ(ReadableFormatNames(), (std::vector<std::string>{"csv", "json", "po"}));
}

// A format of two files puts its second beside the first.
TEST(FormatRegistry, TheCompanionTakesTheFirstFilesNameAndItsOwnExtension) {
  // The last extension is replaced, so a.b.c becomes a.b.h. A path without one, which includes
  // out/.c, has the new extension added instead.
  const struct {
    const char* path;
    const char* companion;
  } rows[] = {
      {"app_errors.c", "app_errors.h"}, {"out/app.C", "out/app.h"}, {"dir.d/app", "dir.d/app.h"},
      {"out/.c", "out/.c.h"},           {"a.b.c", "a.b.h"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(CompanionPath(row.path, "h"), row.companion) << row.path;
}

// What a format's writer writes, its reader reads back as the same rows.
TEST(FormatRegistry, EveryReadableFormatReadsBackWhatItWrites) {
  for (const Format& format : Formats()) {
    if (!format.CanRead()) continue;
    std::vector<std::string> notes;
    // The writer's callback holds a reference to notes, which is declared first and so outlives
    // the writer.
    const std::unique_ptr<MessageWriter> writer = format.MakeWriter(
        {"out", false, [&notes](const std::string& note) { notes.push_back(note); }});
    std::string text;
    writer->Begin(text);
    for (const Message& message : Sample)
      writer->Add(text, message);
    // Begin, Add and End all append to the same string, so the reader is given it only after End.
    writer->End(text);
    InputSource in(text);
    CollectedRows rows;
    format.Read(in, rows, {});
    ExpectSameRows(rows.rows, Sample);
    EXPECT_TRUE(notes.empty()) << format.Name;
  }
}

}  // namespace
