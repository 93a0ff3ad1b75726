// Whatever the editor's fields put into a file, errfile export writes and
// errfile import takes back into an equal file, in every format that can be
// read: each class of character goes through the real widgets, the real
// file and the built program.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "app/form_ids.h"
#include "app/tab_edit.h"
#include "errorfile/cp1252.h"
#include "errorfile/formats.h"
#include "tests/app/file_records.h"
#include "tests/app/window_fixture.h"
#include "tests/support/run_program.h"

namespace {

using apptest::RecordBytes;
namespace C = ControlId;

// One row of the test: what is typed and pasted into the form, and the record the file must then
// hold.
struct Case {
  const char* what;
  // Typed as keystrokes, then parsed and cast to a 16-bit integer for the expected record, so it
  // has to lie within -32768 to 32767.
  const char* number;
  QString name;  // pasted into Error Name
  QString text;  // pasted into Error Text
  // What the record holds, in UTF-8; a null name: the paste is refused and
  // the name typed after it ("REFUSED") stored.
  const char* storedName;
  // In UTF-8 like storedName, and converted to Windows-1252 before the comparison. Ignored when
  // the pasted name is 80 characters long.
  std::string storedText;
};

std::vector<Case> Cases() {
  const QString eighty(80, u'n');
  QString nineHundred;
  // 300 rounds of three characters give 900. Each is one byte in Windows-1252, but a round takes 2
  // + 3 + 1 = 6 bytes in UTF-8, so a length counted in UTF-8 bytes would come to 1800.
  for (int i = 0; i < 300; ++i)
    nineHundred += QStringLiteral("\u00E9\u20AC ");
  return {
      {"Windows-1252 letters", "1", QStringLiteral("Caf\u00E9 \u00D1and\u00FA \u0160"),
       QStringLiteral("\u00DCbergr\u00F6\u00DFe \u00E7\u00E0 \u0153"),
       "Caf\u00E9 \u00D1and\u00FA \u0160", "\u00DCbergr\u00F6\u00DFe \u00E7\u00E0 \u0153"},
      {"the euro sign", "2", QStringLiteral("Preis \u20AC"), QStringLiteral("5 \u20AC, 6\u20AC"),
       "Preis \u20AC", "5 \u20AC, 6\u20AC"},
      {"typographic quotes and dashes", "3", QStringLiteral("\u201EZitat\u201C"),
       QStringLiteral("\u2018one\u2019, \u201Ctwo\u201D \u2013 three \u2014 \"four\""),
       "\u201EZitat\u201C", "\u2018one\u2019, \u201Ctwo\u201D \u2013 three \u2014 \"four\""},
      {"blanks at the ends", "4", QStringLiteral("  padded  "), QStringLiteral("  both ends  "),
       "  padded  ", "  both ends  "},
      {"tabs and escapes pasted", "5",
       QStringLiteral("A\tB\x1b"
                      "C"),
       QStringLiteral("col\tcol\x1b[0m end\t"), nullptr, "col\tcol\x1b[0m end\t"},
      {"line breaks", "6", QStringLiteral("one\ntwo"),
       QStringLiteral("line one\r\nline two\nthree"), "one two", "line one line two three"},
      {"80 and 900 characters", "-32768", eighty, nineHundred, "", ""},
      {"commas, quotes and a backslash", "32767", QStringLiteral("Key, \"quoted\""),
       QStringLiteral("a\\b, \"c\""), "Key, \"quoted\"", "a\\b, \"c\""},
  };
}

class RoundTrip : public apptest::WindowTest {
 protected:
  // Goes through the Edit menu's Paste command, so the target field must have the focus before the
  // command is triggered.
  void Paste(int id, const QString& text) {
    FocusControl(id);
    QGuiApplication::clipboard()->setText(text);
    Window().MenuItem(MenuId::EditPaste)->trigger();
  }

  testsupport::ProgramResult Errfile(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
    return testsupport::RunProgram(args);
  }

  const std::string path_ = dir_.File("EDITED.ERR");
};

TEST_F(RoundTrip, WhatTheEditorStoresComesBackFromEveryFormat) {
  chooser_->Answer(path_);
  Window().NewFileCommand();
  ASSERT_TRUE(Window().FileOpen());
  std::vector<RecordBytes> expected;
  for (const Case& row : Cases()) {
    // Selecting everything first makes the typed number replace whatever the field shows.
    FocusControl(C::NumberEdit);
    Window().NumberField()->selectAll();
    Type(row.number);
    // Emptied for each row, so that the count below covers this row's paste alone.
    platform_.ClearBoxes();
    if (row.storedName == nullptr) platform_.Answer(platform::IDOK);
    Paste(C::NameEdit, row.name);
    if (row.storedName == nullptr) {
      EXPECT_EQ(platform_.Boxes().size(), 1u) << row.what;
      Type("REFUSED");
    }
    Paste(C::TextEdit, row.text);
    Click(C::SaveButton);
    // A completed save leaves the form on a new record, which the next row fills in.
    ASSERT_TRUE(Window().IsNewRecord()) << row.what << ": not saved";

    std::string name = row.storedName != nullptr ? row.storedName : "REFUSED";
    std::string text = row.storedText;
    // The long row leaves its stored strings empty and expects exactly what was pasted. It is
    // recognised by its 80-character name, so another row with a name of that length would have
    // its stored strings ignored too.
    if (row.name.size() == 80) {
      name = row.name.toStdString();
      text = row.text.toStdString();
    }
    expected.push_back(apptest::RecordOf(static_cast<std::int16_t>(std::stoi(row.number)),
                                         cp1252::FromUtf8(name).value(),
                                         cp1252::FromUtf8(text).value()));
  }
  // The number is in the first two bytes, low byte first. The cast restores the sign: bytes 00 80
  // give -32768, which moves from seventh place to the front. Compared unsigned, it would land
  // behind 32767.
  std::sort(expected.begin(), expected.end(), [](const RecordBytes& a, const RecordBytes& b) {
    return static_cast<std::int16_t>(a[0] | a[1] << 8) <
           static_cast<std::int16_t>(b[0] | b[1] << 8);
  });
  // Checked before any export, so a mismatch in the loop below comes from errfile and not from the
  // editor.
  ASSERT_EQ(apptest::ReadRecords(path_), expected);

  for (const Format& format : Formats()) {
    if (!format.CanRead()) continue;
    const std::string name(format.Name);
    const std::string exported = dir_.File("exported." + std::string(format.Extensions.front()));
    // No format is passed here or to the import; the file's extension is all that tells errfile
    // which one is meant.
    const testsupport::ProgramResult out = Errfile({"export", path_, "-o", exported});
    ASSERT_EQ(out.exitStatus, 0) << name << ": " << out.err;
    // A new file for each format, so records left by an earlier import cannot hide a loss.
    const std::string copy = dir_.File("copy-" + name + ".ERR");
    ASSERT_EQ(Errfile({"new", copy}).exitStatus, 0);
    const testsupport::ProgramResult in = Errfile({"import", copy, exported});
    ASSERT_EQ(in.exitStatus, 0) << name << ": " << in.err;
    EXPECT_EQ(apptest::ReadRecords(copy), expected) << name;
  }
}

}  // namespace
