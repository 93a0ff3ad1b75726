// The PO formats and the lint on the core alone: gettext's judgement of C
// formats, what a PO input's problems say and where, and the lint's
// findings.
#include <gtest/gtest.h>

#include "errorfile/catalogue_lint.h"
#include "errorfile/po_checks.h"
#include "errorfile/po_format.h"

namespace {

// What one read yields: the rows with their problems, and the notes the reader gave through its
// callback.
struct ReadResult {
  InputRows rows;
  std::vector<std::string> notes;
};

// Runs ReadPo over a string and gathers all it reports. With names, a row's name is looked up by
// number, and a number missing there is a problem that mentions base.err. With null, names are
// taken from the entries' comments.
ReadResult Read(const std::string& po, const std::map<std::int16_t, std::string>* names = nullptr) {
  ReadResult result;
  InputSource in(po);
  CollectedRows rows;
  ReadPo(in, rows,
         {names, "base.err", [&](const std::string& note) { result.notes.push_back(note); }});
  result.rows = std::move(rows.rows);
  return result;
}

const char* const Header =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\n";

// A text counts as a format when it has at least one directive and all are valid. In "100% used"
// the blank is a flag and u the conversion, so it counts, and a doubled percent sign counts as
// well. A lone percent sign at the end is an unfinished directive, and numbered and unnumbered
// arguments may not be mixed.
TEST(PoCheck, TakesTextsForCFormatsAsGettextDoes) {
  const struct {
    const char* text;
    bool format;
  } rows[] = {
      {"cannot find %s", true},
      {"%1$s of %2$d", true},
      {"100%% done", true},
      {"100% used", true},
      {"Done: 100%", false},
      {"Done", false},
      {"", false},
      {"%s and %1$s", false},
      {"%", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(PoCheck::IsCFormat(row.text), row.format) << row.text;
  // The msgid comes first, the msgstr second. A directive that stands in the translation alone is
  // a difference too, while two texts that are both no formats, like the pair ending in a percent
  // sign, have nothing to compare.
  EXPECT_FALSE(PoCheck::FormatDifference("cannot find %s", "%s introuvable"));
  EXPECT_TRUE(PoCheck::FormatDifference("cannot find %s", "%d introuvable"));
  EXPECT_TRUE(PoCheck::FormatDifference("Done", "Fertig %s"));
  EXPECT_FALSE(PoCheck::FormatDifference("Done: 100%", "Fertig: 100 %"));
  // The msgid ends in a line break and the msgstr does not, which gettext reports.
  EXPECT_TRUE(PoCheck::EntryProblem("line\n", "Zeile"));
}

TEST(PoFormat, UntranslatedAndFuzzyEntriesKeepTheMsgidAndAreCounted) {
  const std::string po = std::string(Header) +
                         "#. DONE\nmsgctxt \"1\"\nmsgid \"done\"\nmsgstr \"fait\"\n\n"
                         "#. LEFT\n#. a second line\nmsgctxt \"2\"\nmsgid \"left\"\nmsgstr \"\"\n\n"
                         "#, fuzzy\nmsgctxt \"3\"\nmsgid \"guess\"\nmsgstr \"devin\"\n\n"
                         "msgctxt \"4\"\nmsgid \"\"\nmsgstr \"\"\n\n"
                         "#~ msgctxt \"5\"\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n";
  const ReadResult read = Read(po);
  ASSERT_TRUE(read.rows.Problems.empty()) << read.rows.Problems.front().What;
  ASSERT_EQ(read.rows.Rows.size(), 4u);
  const struct {
    std::size_t line;
    const char* number;
    const char* name;
    const char* text;
  } expected[] = {{7, "1", "DONE", "fait"},
                  {13, "2", "LEFT", "left"},
                  {18, "3", "", "guess"},
                  {22, "4", "", ""}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(read.rows.Rows[i].Line, expected[i].line) << i;
    EXPECT_EQ(read.rows.Rows[i].Number, expected[i].number) << i;
    EXPECT_EQ(read.rows.Rows[i].Name, expected[i].name) << i;
    EXPECT_EQ(read.rows.Rows[i].Text, expected[i].text) << i;
  }
  // An empty msgid needs no translation.
  EXPECT_EQ(read.notes,
            std::vector<std::string>{"1 entry untranslated, kept in the source language; 1 fuzzy"});

  // Each case makes three entries. Without a flag all three are left untranslated; with it the
  // first is untranslated and the other two are fuzzy. That covers singular and plural, and a note
  // without the fuzzy part.
  const struct {
    const char* flags;
    const char* note;
  } counts[] = {
      {"", "3 entries untranslated, kept in the source language"},
      {"#, fuzzy\n", "1 entry untranslated, kept in the source language; 2 fuzzy"},
  };
  for (const auto& count : counts) {
    std::string many = Header;
    for (int n = 1; n <= 3; ++n) {
      // The first entry is never marked, so the fuzzy case still has one untranslated entry to
      // count.
      const bool marked = n > 1 && *count.flags != '\0';
      many += std::string(marked ? count.flags : "") + "msgctxt \"" + std::to_string(n) +
              "\"\nmsgid \"t\"\nmsgstr \"" + (marked ? "u" : "") + "\"\n\n";
    }
    EXPECT_EQ(Read(many).notes, std::vector<std::string>{count.note}) << count.note;
  }
}

TEST(PoFormat, ProblemsNameTheLineOfTheEntry) {
  const std::map<std::int16_t, std::string> names = {{1, "ONE"}};
  const struct {
    const char* entries;
    bool withNames;
    std::size_t line;
    const char* what;
  } rows[] = {
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\nmsgid bad\n", false, 8,
       "keyword \"bad\" unknown"},
      {"msgid \"a\"\nmsgstr \"b\"\n", false, 5, "the entry has no msgctxt"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\n", false, 6,
       "the entry has plural forms"},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgctxt \"1\"\nmsgid \"a\"\nmsgstr \"c\"\n",
       false, 10, "duplicate message definition"},
      {"msgctxt \"2\"\nmsgid \"a\"\nmsgstr \"b\"\n", true, 6, "number 2 is not in base.err"},
  };
  for (const auto& row : rows) {
    const ReadResult read =
        Read(std::string(Header) + row.entries, row.withNames ? &names : nullptr);
    ASSERT_FALSE(read.rows.Problems.empty()) << row.what;
    EXPECT_EQ(read.rows.Problems.front().Line, row.line) << row.what;
    EXPECT_NE(read.rows.Problems.front().What.find(row.what), std::string::npos)
        << read.rows.Problems.front().What;
  }
  // With the source's names, the comments say nothing.
  const ReadResult named =
      Read(std::string(Header) + "#. OTHER\nmsgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n", &names);
  ASSERT_EQ(named.rows.Rows.size(), 1u);
  // The comment says OTHER, but the name known for number 1 wins.
  EXPECT_EQ(named.rows.Rows[0].Name, "ONE");
}

TEST(PoFormat, AnotherCharsetIsConvertedToUtf8) {
  // The comment is in the file's charset as well, so the name taken from it must be converted like
  // the texts: byte C9 becomes C3 89, and E9 becomes C3 A9.
  const std::string po =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
      "#. CAF\xC9\nmsgctxt \"1\"\nmsgid \"cafe\"\nmsgstr \"caf\xE9\"\n";
  const ReadResult read = Read(po);
  ASSERT_EQ(read.rows.Rows.size(), 1u);
  EXPECT_EQ(read.rows.Rows[0].Name, "CAF\xC3\x89");
  EXPECT_EQ(read.rows.Rows[0].Text, "caf\xC3\xA9");
  // The header entry alone is enough to raise this problem; no message has to follow it.
  const ReadResult unknown =
      Read("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=NO-SUCH\\n\"\n");
  ASSERT_EQ(unknown.rows.Problems.size(), 1u);
  EXPECT_EQ(unknown.rows.Problems[0].What, "the PO file's charset NO-SUCH is not known here");
}

// A translation written with a source comes back through gettext's reader
// with the source's records it lacks untranslated and a broken directive
// fuzzy, both keeping the source's text.
TEST(PoFormat, ATranslationWithASourceReadsBackThroughGettext) {
  // Between them the source and the messages added cover each case: 1 has %d where the source has
  // %s, 2 is not translated, 3 matches, and 4 is unknown to the source.
  const std::vector<Message> source = {
      {1, "ONE", "cannot open %s"}, {2, "TWO", "only in the source"}, {3, "THREE", "three"}};
  std::size_t next = 0;
  std::vector<std::string> notes;
  // The writer takes the source from a callback, one message a call until it returns none. Both
  // callbacks refer to local variables, which must live as long as the writer.
  PoWriter writer(
      PoWriter::Kind::Translation, "fr.po",
      [&]() -> std::optional<Message> {
        if (next == source.size()) return std::nullopt;
        return source[next++];
      },
      [&](const std::string& note) { notes.push_back(note); });
  std::string po;
  writer.Begin(po);
  writer.Add(po, {1, "ONE", "ouverture de %d impossible"});
  writer.Add(po, {3, "THREE", "trois"});
  writer.Add(po, {4, "FOUR", "quatre"});
  writer.End(po);
  // Record 2, which the translation lacks, gets no note here; it shows up as untranslated when the
  // file is read.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_TRUE(notes[0].starts_with("1: marked fuzzy")) << notes[0];
  EXPECT_EQ(notes[1], "4: not in the source; its own text stands as the msgid");
  const ReadResult read = Read(po);
  ASSERT_TRUE(read.rows.Problems.empty()) << read.rows.Problems.front().What;
  ASSERT_EQ(read.rows.Rows.size(), 4u);
  // The French text of 1 is set aside because the entry is fuzzy, and 2 has none, so both show the
  // source's text. The text of 4 is its own msgid and comes back as it was.
  const char* const texts[] = {"cannot open %s", "only in the source", "trois", "quatre"};
  const char* const names[] = {"ONE", "TWO", "THREE", "FOUR"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(read.rows.Rows[i].Text, texts[i]) << i;
    EXPECT_EQ(read.rows.Rows[i].Name, names[i]) << i;
  }
  EXPECT_EQ(read.notes,
            std::vector<std::string>{"1 entry untranslated, kept in the source language; 1 fuzzy"});
}

// Turns each finding into one line that can be compared, with its numbers joined by commas: -3, 8
// and 9 come out as "-3, 8, 9: " before the message.
std::vector<std::string> Lines(const std::vector<LintFinding>& findings) {
  std::vector<std::string> lines;
  for (const LintFinding& finding : findings) {
    std::string numbers;
    for (const std::int16_t n : finding.Numbers)
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    lines.push_back(numbers + ": " + finding.What);
  }
  return lines;
}

TEST(CatalogueLint, EachFindingNamesItsNumbers) {
  // The findings on the name come before those on the text. A directive is reported only where a
  // blank follows the percent sign, as in "50 % of", which reads as the conversion o; %s, %% and a
  // percent sign at the very end pass. A tab and the no-break space (C2 A0) count as blanks. Names
  // that are valid C but taken or reserved are worded as renamed, not as no identifier.
  const struct {
    Message record;
    std::vector<std::string> findings;
  } rows[] = {
      {{1, "OPEN_FAILED", "cannot open %s"}, {}},
      {{2, "DISK_FULL", "100%% full, or \"quoted\" 50 % of the time"},
       {"2: the text's \"% o\" reads as a format directive; a percent sign is %% in a format"}},
      {{3, "has space", "fine"},
       {"3: the name \"has space\" is not a C identifier; the C header calls it has_space"}},
      {{4, "int", "Done: 100%"}, {"4: the C header renames the name \"int\" to int_"}},
      {{5, " PADDED", "ends\xC2\xA0"},
       {"5: the name \" PADDED\" is not a C identifier; the C header calls it E_PADDED",
        "5: the name \" PADDED\" starts with a blank", "5: the text ends in a blank"}},
      {{6, "", "\tboth "},
       {"6: the record has no name; the C header calls it ERROR_6",
        "6: the text starts and ends with a blank"}},
      {{7, "_RESERVED", "100% used"},
       {"7: the C header renames the name \"_RESERVED\" to E_RESERVED",
        "7: the text's \"% u\" reads as a format directive; a percent sign is %% in a format"}},
  };
  for (const auto& row : rows) {
    // A new lint for each row, because names are compared across all the records added to one.
    CatalogueLint lint;
    lint.Add(row.record);
    EXPECT_EQ(Lines(lint.Findings()), row.findings) << row.record.Name;
  }
  // The records that share a name need not be neighbours, and they give one finding together, not
  // one for each pair.
  CatalogueLint lint;
  for (const Message& m : std::vector<Message>{
           {-3, "SAME", "a"}, {1, "OTHER", "b"}, {8, "SAME", "c"}, {9, "SAME", "d"}})
    lint.Add(m);
  EXPECT_EQ(Lines(lint.Findings()),
            std::vector<std::string>{"-3, 8, 9: the name \"SAME\" is under more than one number"});
}

TEST(CatalogueLint, ATranslationIsComparedNumberByNumber) {
  // Record 3 must give no finding: its translation swaps the two arguments by number, and both are
  // still integers. The same text on both sides, as in record 4, is not reported either; only its
  // changed name is.
  const std::vector<Message> base = {{1, "OPEN_FAILED", "cannot open %s"},
                                     {2, "GONE", "x"},
                                     {3, "KEPT", "%d of %d"},
                                     {4, "RENAMED", "y"}};
  const std::vector<Message> translation = {{1, "OPEN_FAILED", "ouverture de %d impossible"},
                                            {3, "KEPT", "%2$d sur %1$d"},
                                            {4, "NEW_NAME", "y"},
                                            {5, "EXTRA", "z"}};
  // Makes a function that hands out the messages one by one and then nothing. Each has its own
  // position, kept in the lambda and changed through mutable, but refers to the vector, which must
  // outlive it.
  const auto from = [](const std::vector<Message>& messages) {
    return [&messages, next = std::size_t{0}]() mutable -> std::optional<Message> {
      if (next == messages.size()) return std::nullopt;
      return messages[next++];
    };
  };
  const std::vector<std::string> lines = Lines(CompareTranslation(from(base), from(translation)));
  ASSERT_EQ(lines.size(), 4u);
  // Compares the start alone, up to the end of the reason that gettext gives for the mismatch.
  EXPECT_TRUE(
      lines[0].starts_with("1: the text's format directives differ from the base's "
                           "(msgfmt: format specifications in 'msgid' and 'msgstr' for "
                           "argument 1 are not the same)"))
      << lines[0];
  EXPECT_EQ(lines[1], "2: not in the translation (the base names it \"GONE\")");
  EXPECT_EQ(lines[2], "4: the name is \"RENAMED\" in the base, \"NEW_NAME\" in the translation");
  EXPECT_EQ(lines[3], "5: not in the base (the translation names it \"EXTRA\")");
}

}  // namespace
