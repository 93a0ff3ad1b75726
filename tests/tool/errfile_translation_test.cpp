// Translations through gettext's PO files and the lint of a catalogue, on
// the built errfile with gettext's own tools judging what it writes: msgfmt
// checks, msgen and msgattrib make and mark a translation as a translator's
// tools would, msgmerge brings it up to a newer template.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ProgramResult;

// Runs the built errfile and gettext's programs as child processes and compares exit statuses,
// streams and file contents. FileOf builds a catalogue record by record, FrenchOf exports it as a
// template and turns that into a translation, and import brings the translation back into a new
// file; the lint tests need catalogues alone. The files share one folder, dir_, and errfile's
// TMPDIR points at a subfolder of it, so a test can look there for leftovers. Helpers that return
// a value check with EXPECT and go on, so a later failure may have its cause in an earlier step.
class Translation : public testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp at the first tool that is missing, and the test's body is then
  // not run.
  void SetUp() override {
    for (const char* tool : {"msgfmt", "msgen", "msgmerge", "msgattrib"}) {
      if (testsupport::FindOnPath(tool).empty())
        GTEST_SKIP() << "no " << tool << " (gettext, scripts/install-deps installs it)";
    }
    // The folder must exist before Errfile names it as TMPDIR, and is_empty would throw at the end
    // of a test if it were not there.
    std::filesystem::create_directory(Spool());
  }

  // errfile, with its temporary files kept where the test can see them.
  ProgramResult Errfile(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
    return testsupport::RunProgram(args, "",
                                   testsupport::ChildSetting::Adding({"TMPDIR=" + Spool()}));
  }
  // Names no TMPDIR, unlike Errfile, so the spool folder is looked at for what errfile's runs
  // leave.
  ProgramResult Gettext(const std::string& tool, std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::FindOnPath(tool));
    return testsupport::RunProgram(args);
  }
  std::string Spool() const { return dir_.File("spool"); }

  // msgfmt --check accepts the file, with nothing said but the header's
  // warnings (a template's fields are msginit's to fill in).
  void ExpectMsgfmtAccepts(const std::string& po) {
    // The compiled catalogue goes to /dev/null, as just the verdict and the messages count here.
    const ProgramResult checked = Gettext("msgfmt", {"--check", "-o", "/dev/null", po});
    EXPECT_EQ(checked.exitStatus, 0) << po << ":\n" << checked.err;
    std::istringstream lines(checked.err);
    // Exit status 0 alone would let other warnings through, so each line on stderr has to be one
    // about a header field. With nothing on stderr the loop does not run and the file passes.
    for (std::string line; std::getline(lines, line);)
      EXPECT_NE(line.find(": warning: header field '"), std::string::npos) << po << ": " << line;
  }

  // A file holding the records as (number, name, text).
  std::string FileOf(const std::string& name,
                     const std::vector<std::tuple<std::string, std::string, std::string>>& rows) {
    const std::string path = dir_.File(name);
    // ASSERT needs a function that returns void, so a failed step is recorded here and the path is
    // returned all the same.
    EXPECT_EQ(Errfile({"new", path}).exitStatus, 0);
    for (const auto& [number, recordName, text] : rows) {
      const ProgramResult set =
          Errfile({"set", path, number, "--name", recordName, "--text", text});
      EXPECT_EQ(set.exitStatus, 0) << number << ": " << set.err;
    }
    return path;
  }

  // Each record is a case of its own: a negative number, one directive, two directives, a percent
  // sign that is no directive, quotes and backslashes that PO must escape, characters outside
  // ASCII, a tab and an empty text. The tests refer to these numbers and to the total of 8, so a
  // record added here changes their expected output.
  std::string Base(const std::string& name = "base.err") {
    return FileOf(name, {{"-2", "NEGATIVE", "below zero"},
                         {"1", "OPEN_FAILED", "cannot open %s"},
                         {"2", "COUNT", "%d of %d records"},
                         {"3", "DONE", "Done: 100%"},
                         {"4", "QUOTED", "say \"hi\" to C:\\temp\\new"},
                         {"5", "CAFE",
                          "caf\xC3\xA9, \xC5\x93uvre, \xE2\x82\xAC 5, \xE2\x80\x9Eq\xE2\x80\x9C"},
                         {"6", "TAB", "a\ttab"},
                         {"7", "EMPTY", ""}});
  }

  // Reads in binary, so the offsets Translate finds fit the bytes it writes back. A file that
  // cannot be opened gives an empty string, which shows up later as an entry not found.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The translator's edit: the msgstr of the entry of that number becomes
  // text (no quote or backslash in it).
  static void Translate(const std::string& po, int number, const std::string& text) {
    std::string content = Slurp(po);
    // The closing quote and the newline belong to the pattern: without them a search for 9 would
    // also stop at 99.
    const std::size_t entry = content.find("msgctxt \"" + std::to_string(number) + "\"\n");
    // Leaves Translate alone, before the file is touched; the calling test goes on with the
    // failure recorded.
    ASSERT_NE(entry, std::string::npos) << number;
    // The search starts at the entry, so the header's msgstr is passed by. The newline in the
    // pattern ties the keyword to the start of a line, and + 1 steps over it.
    const std::size_t msgstr = content.find("\nmsgstr ", entry) + 1;
    std::size_t end = content.find("\n\n", msgstr);
    // A msgstr may run over several lines, so all up to the blank line is replaced. Of the two
    // newlines found, + 1 takes in the first, which ends the msgstr, and leaves the second as the
    // blank line. The last entry may have no blank line after it and then reaches to the end of
    // the file.
    end = end == std::string::npos ? content.size() : end + 1;
    content.replace(msgstr, end - msgstr, "msgstr \"" + text + "\"\n");
    // The stream is a temporary, closed at the end of this statement, so the next program run
    // finds the whole file.
    std::ofstream(po, std::ios::binary) << content;
  }

  // The line of the keyword (msgid, msgstr) of the entry of that number.
  static std::size_t LineOf(const std::string& po, int number, const std::string& keyword) {
    const std::string content = Slurp(po);
    const std::size_t entry = content.find("msgctxt \"" + std::to_string(number) + "\"\n");
    const std::size_t at = content.find("\n" + keyword + " ", entry) + 1;
    const std::string before = content.substr(0, at);
    return static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  }

  // A French translation as the translator's tools make one: msgen, then
  // edited, entry 2 left empty, entry 4 marked fuzzy by msgattrib.
  std::string FrenchOf(const std::string& base) {
    const std::string pot = dir_.File("base.pot");
    EXPECT_EQ(Errfile({"export", base, "-o", pot}).exitStatus, 0);
    const std::string po = dir_.File("fr.po");
    // msgen copies each msgid into its msgstr, so every entry with a text starts out translated
    // and the edits below replace those copies.
    EXPECT_EQ(Gettext("msgen", {"-o", po, pot}).exitStatus, 0);
    Translate(po, -2, "sous z\xC3\xA9ro");
    Translate(po, 1, "ouverture de %s impossible");
    // Takes msgen's copy away again, which makes this the one untranslated entry the import tests
    // count.
    Translate(po, 2, "");
    Translate(po, 3, "Fait : 100 %");
    Translate(po, 4, "dites salut");
    Translate(po, 5, "caf\xC3\xA9 \xE2\x82\xAC");
    Translate(po, 6, "une\ttabulation");
    const std::string fuzzy = dir_.File("fuzzy.po");
    // msgattrib marks just the entries this small file lists. It matches them by msgctxt and
    // msgid, so both must equal record 4 of Base. The backslashes are escaped twice, for C++ and
    // for PO: four here are two in the file and one in the text.
    std::ofstream(fuzzy)
        << "msgctxt \"4\"\nmsgid \"say \\\"hi\\\" to C:\\\\temp\\\\new\"\nmsgstr \"\"\n";
    const ProgramResult marked =
        Gettext("msgattrib", {"--set-fuzzy", "--only-file=" + fuzzy, "-o", po, po});
    EXPECT_EQ(marked.exitStatus, 0) << marked.err;
    return po;
  }

  // GoogleTest makes a new fixture object for each test, so names such as fr.err can be used again
  // in the next one.
  testsupport::TempDir dir_;
};

TEST_F(Translation, MsgfmtAcceptsEveryPoExport) {
  const std::string base = Base();
  const std::string pot = dir_.File("out.pot");
  const std::string po = dir_.File("out.po");
  ASSERT_EQ(Errfile({"export", base, "-o", pot}).exitStatus, 0);
  // Neither run gives --format, so the ending of the output's name is all that tells a template
  // from a translation here.
  ASSERT_EQ(Errfile({"export", base, "-o", po}).exitStatus, 0);
  ExpectMsgfmtAccepts(pot);
  ExpectMsgfmtAccepts(po);
  EXPECT_NE(Slurp(pot).find("\"Content-Type: text/plain; charset=UTF-8\\n\""), std::string::npos);

  // msgfmt holds a translation to the c-format marks: the directives of
  // "cannot open %s" are checked, "Done: 100%" has none.
  const std::string edited = dir_.File("edited.po");
  ASSERT_EQ(Gettext("msgen", {"-o", edited, pot}).exitStatus, 0);
  // The text ends in a bare percent sign, which msgfmt would refuse in an entry marked c-format.
  // Its passing shows that errfile left the mark off record 3.
  Translate(edited, 3, "Fertig: 100 %");
  ExpectMsgfmtAccepts(edited);
  Translate(edited, 1, "%d introuvable");
  const ProgramResult refused = Gettext("msgfmt", {"--check", "-o", "/dev/null", edited});
  EXPECT_EQ(refused.exitStatus, 1);
  // The line is looked up after the edit, so it is the one msgfmt saw. The expected piece stops at
  // "format" and leaves the rest of the wording to gettext.
  EXPECT_NE(
      refused.err.find("edited.po:" + std::to_string(LineOf(edited, 1, "msgstr")) + ": format"),
      std::string::npos)
      << refused.err;

  // A translation against its source: a directive gone wrong comes fuzzy,
  // which msgfmt passes by and msgattrib finds.
  const std::string fr = FileOf("fr.err", {{"1", "OPEN_FAILED", "%d introuvable"},
                                           {"3", "DONE", "Fait : 100 %"},
                                           {"9", "EXTRA", "en plus"}});
  const std::string translation = dir_.File("fr.po");
  // fr.err differs from the base in three ways: record 1 has %d for %s, record 9 is in no source,
  // and records such as 2 are absent. These are told on stderr, and the export still succeeds.
  const ProgramResult exported = Errfile({"export", fr, "--source", base, "-o", translation});
  ASSERT_EQ(exported.exitStatus, 0) << exported.err;
  EXPECT_NE(exported.err.find("errfile: 1: marked fuzzy, as msgfmt --check would refuse it"),
            std::string::npos)
      << exported.err;
  EXPECT_NE(exported.err.find("errfile: 9: not in the source"), std::string::npos);
  ExpectMsgfmtAccepts(translation);
  const ProgramResult fuzzy = Gettext("msgattrib", {"--only-fuzzy", "--no-obsolete", translation});
  // The msgid comes from the base and the msgstr from fr.err, joined by the number in msgctxt.
  EXPECT_NE(fuzzy.out.find("msgctxt \"1\"\nmsgid \"cannot open %s\"\nmsgstr \"%d introuvable\""),
            std::string::npos)
      << fuzzy.out;
  EXPECT_EQ(fuzzy.out.find("msgctxt \"3\""), std::string::npos) << fuzzy.out;
  // The source's records that fr.err lacks are there to translate.
  const ProgramResult untranslated = Gettext("msgattrib", {"--untranslated", translation});
  EXPECT_NE(untranslated.out.find("msgctxt \"2\"\nmsgid \"%d of %d records\"\nmsgstr \"\""),
            std::string::npos)
      << untranslated.out;

  // --source belongs to the translation alone.
  const ProgramResult wrong = Errfile({"export", fr, "--source", base, "--format", "pot"});
  // Status 2 answers a wrong command line; the tests below expect 3 where the content of a file is
  // at fault.
  EXPECT_EQ(wrong.exitStatus, 2);
  EXPECT_EQ(wrong.err, "errfile: --source goes with the format of a translation (po), not pot\n");
}

TEST_F(Translation, AMsgenTranslationImportsWithTheSameNumbersAndNames) {
  const std::string base = Base();
  const std::string po = FrenchOf(base);
  // The empty entry 2 and the fuzzy entry 4 do not make msgfmt refuse the file.
  ExpectMsgfmtAccepts(po);
  // The result has to be the same with and without --source, so both rounds share their
  // expectations and differ in the file they fill.
  for (const bool withSource : {false, true}) {
    const std::string fr = dir_.File(withSource ? "fr-source.err" : "fr.err");
    ASSERT_EQ(Errfile({"new", fr}).exitStatus, 0);
    std::vector<std::string> import = {"import", fr, po};
    if (withSource) import.insert(import.end(), {"--source", base});
    // A dry run tells the same of the entries, and writes nothing.
    std::vector<std::string> dryRun = import;
    dryRun.push_back("--dry-run");
    const ProgramResult checked = Errfile(dryRun);
    EXPECT_EQ(checked.exitStatus, 0) << checked.err;
    // Entry 2 is the one untranslated and entry 4 the one fuzzy. Entry 7 has an empty msgstr too,
    // but its source text is empty, and it is not counted.
    EXPECT_EQ(checked.err, "errfile: 1 entry untranslated, kept in the source language; 1 fuzzy\n");
    EXPECT_EQ(Errfile({"list", fr}).out, "");
    const ProgramResult imported = Errfile(import);
    ASSERT_EQ(imported.exitStatus, 0) << imported.err;
    EXPECT_EQ(imported.err,
              "errfile: 1 entry untranslated, kept in the source language; 1 fuzzy\n");
    // Equal lists also show that entries 2 and 4 were imported, not left out.
    EXPECT_EQ(Errfile({"list", fr}).out, Errfile({"list", base}).out);
    const struct {
      const char* number;
      const char* text;
    } rows[] = {
        {"-2", "sous z\xC3\xA9ro"},
        {"1", "ouverture de %s impossible"},
        {"2", "%d of %d records"},  // left empty
        {"3", "Fait : 100 %"},
        {"4", "say \"hi\" to C:\\temp\\new"},  // fuzzy
        {"5", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"6", "une\\ttabulation"},  // show makes the tab visible
        {"7", ""},
    };
    for (const auto& row : rows) {
      // show prints the name on the first line and the text after it, so what follows the first
      // newline is compared.
      const ProgramResult shown = Errfile({"show", fr, row.number});
      EXPECT_EQ(shown.out.substr(shown.out.find('\n') + 1), std::string(row.text) + "\n")
          << row.number;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(Spool()));
}

TEST_F(Translation, MsgmergeWithANewerTemplateKeepsTheTranslations) {
  const std::string base = Base();
  const std::string po = FrenchOf(base);
  // The product moves on: a text changes, a record goes, one comes.
  ASSERT_EQ(Errfile({"set", base, "-2", "--text", "below nothing"}).exitStatus, 0);
  ASSERT_EQ(Errfile({"delete", base, "6"}).exitStatus, 0);
  ASSERT_EQ(Errfile({"set", base, "8", "--name", "LATER", "--text", "added %s"}).exitStatus, 0);
  const std::string pot = dir_.File("newer.pot");
  ASSERT_EQ(Errfile({"export", base, "-o", pot}).exitStatus, 0);
  const std::string merged = dir_.File("merged.po");
  // The old translation comes first and the newer template second; the template decides which
  // entries stay current.
  const ProgramResult merge = Gettext("msgmerge", {"--quiet", "-o", merged, po, pot});
  ASSERT_EQ(merge.exitStatus, 0) << merge.err;
  ExpectMsgfmtAccepts(merged);

  const std::string fr = dir_.File("fr.err");
  ASSERT_EQ(Errfile({"new", fr}).exitStatus, 0);
  const ProgramResult imported = Errfile({"import", fr, merged});
  ASSERT_EQ(imported.exitStatus, 0) << imported.err;
  // 2 and 8 untranslated; 4 still fuzzy, -2 made fuzzy by the change.
  EXPECT_EQ(imported.err,
            "errfile: 2 entries untranslated, kept in the source language; 2 fuzzy\n");
  // Record 6 must not come back, although msgmerge keeps dropped translations in the file as
  // obsolete entries.
  EXPECT_EQ(Errfile({"list", fr}).out, Errfile({"list", base}).out);
  EXPECT_EQ(Errfile({"show", fr, "1"}).out, "OPEN_FAILED\nouverture de %s impossible\n");
  EXPECT_EQ(Errfile({"show", fr, "5"}).out, "CAFE\ncaf\xC3\xA9 \xE2\x82\xAC\n");
  // A fuzzy entry gives its msgid, so the new source text is stored and not the French for the old
  // one.
  EXPECT_EQ(Errfile({"show", fr, "-2"}).out, "NEGATIVE\nbelow nothing\n");
  EXPECT_EQ(Errfile({"show", fr, "8"}).out, "LATER\nadded %s\n");
}

TEST_F(Translation, ImportRefusesWhatTheFileCannotHoldAndWritesNothing) {
  const std::string base = Base();
  const std::string po = FrenchOf(base);
  // Three Greek letters. The message names the first alone: the bytes CE B1 are U+03B1.
  Translate(po, 5, "\xCE\xB1\xCE\xB2\xCE\xB3");
  const std::string fr = dir_.File("fr.err");
  ASSERT_EQ(Errfile({"new", fr}).exitStatus, 0);
  const ProgramResult refused = Errfile({"import", fr, po});
  EXPECT_EQ(refused.exitStatus, 3);
  // The line told is that of the entry's msgid, although the character stands in its msgstr.
  EXPECT_EQ(refused.err, po + ":" + std::to_string(LineOf(po, 5, "msgid")) +
                             ": text holds \xCE\xB1 (U+03B1), a character that an error-message "
                             "file cannot hold\nerrfile: nothing was written\n");
  // The other entries could have been stored; the empty list shows that one bad text holds back
  // the whole import.
  EXPECT_EQ(Errfile({"list", fr}).out, "");

  // What gettext finds wrong is named with gettext's line.
  std::ofstream(po, std::ios::app) << "\nmsgctxt \"99\"\nmsgid \"open\n";
  // The entry added above has no closing quote, so reading the PO file fails at its msgid line.
  const ProgramResult malformed = Errfile({"import", fr, po});
  EXPECT_EQ(malformed.exitStatus, 3);
  EXPECT_NE(malformed.err.find(po + ":" + std::to_string(LineOf(po, 99, "msgid")) + ": "),
            std::string::npos)
      << malformed.err;
  EXPECT_EQ(Errfile({"list", fr}).out, "");
  EXPECT_TRUE(std::filesystem::is_empty(Spool()));
}

TEST_F(Translation, LintNamesWhatWouldHurtTheProduct) {
  const std::string clean = Base("clean.err");
  const ProgramResult passed = Errfile({"lint", clean});
  EXPECT_EQ(passed.exitStatus, 0) << passed.out;
  EXPECT_EQ(passed.out, "8 records, 0 findings\n");

  const std::string faulty = FileOf("faulty.err", {{"1", "FILE_NOT_FOUND", "cannot find %s"},
                                                   {"2", "FILE_NOT_FOUND", "not found"},
                                                   {"3", "has space", "fine"},
                                                   {"4", "USED", "100% used"}});
  // Two records under one name make one finding, so four records give three. "100% used" is
  // reported because a space is a printf flag and u a conversion; "Done: 100%" in clean.err ends
  // at the percent sign and passes.
  const ProgramResult found = Errfile({"lint", faulty});
  EXPECT_EQ(found.exitStatus, 3);
  EXPECT_EQ(found.out,
            "1, 2: the name \"FILE_NOT_FOUND\" is under more than one number\n"
            "3: the name \"has space\" is not a C identifier; the C header calls it has_space\n"
            "4: the text's \"% u\" reads as a format directive; a percent sign is %% in a format\n"
            "4 records, 3 findings\n");
  // check, which judges the records by the rules alone, passes the same file.
  EXPECT_EQ(Errfile({"check", faulty}).exitStatus, 0);
}

TEST_F(Translation, LintAgainstNamesAChangedDirectiveAndAMissingNumber) {
  const std::string base = FileOf("base.err", {{"1", "OPEN_FAILED", "cannot open %s"},
                                               {"2", "COUNT", "%d of %d records"},
                                               {"3", "DONE", "Done"}});
  // Record 2 takes its arguments in another order through %2$d and %1$d. Each argument keeps its
  // type, so this is no finding.
  const std::string good = FileOf("good.err", {{"1", "OPEN_FAILED", "ouverture de %s impossible"},
                                               {"2", "COUNT", "%2$d sur %1$d"},
                                               {"3", "DONE", "Fait"}});
  const ProgramResult passed = Errfile({"lint", "--against", base, good});
  EXPECT_EQ(passed.exitStatus, 0) << passed.out;
  EXPECT_EQ(passed.out, "3 records, 0 findings\n");

  const std::string bad = FileOf(
      "bad.err", {{"1", "OPEN_FAILED", "ouverture de %d impossible"}, {"3", "DONE", "Fait"}});
  const ProgramResult found = Errfile({"lint", "--against", base, bad});
  EXPECT_EQ(found.exitStatus, 3);
  // Record 2 is absent from bad.err yet counts as a finding, while the record count covers just
  // the two that bad.err holds.
  EXPECT_EQ(found.out,
            "1: the text's format directives differ from the base's (msgfmt: format "
            "specifications in 'msgid' and 'msgstr' for argument 1 are not the same)\n"
            "2: not in the translation (the base names it \"COUNT\")\n"
            "2 records, 2 findings\n");
}

}  // namespace
