// Save, Load, Clear, Next and Prev on a real file with the real record
// manager; what reaches the file is checked byte for byte.
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <functional>

#include "app/form_ids.h"
#include "app/tab_edit.h"
#include "recfile/record_file.h"
#include "recfile/record_manager.h"
#include "recman/btrcall.h"
#include "tests/app/file_records.h"
#include "tests/app/window_fixture.h"

namespace {

using apptest::ReadRecords;
using apptest::RecordBytes;
using apptest::RecordOf;
namespace C = ControlId;

constexpr unsigned QuestionStyle = platform::MB_YESNO | platform::MB_ICONQUESTION;
constexpr unsigned ReportStyle = platform::MB_ABORTRETRYIGNORE | platform::MB_ICONQUESTION;

// Starts from a new, empty file that the window has open. Store and Load work through the form's
// fields and buttons, so the checks cover the path from the typed text to the bytes in the file
// and back.
class RecordCommands : public apptest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Has to be queued before the command, which asks the chooser for the path.
    chooser_->Answer(path_);
    Window().NewFileCommand();
    // A fatal failure in SetUp keeps the test body from running, so no test works on a window
    // without a file.
    ASSERT_TRUE(Window().FileOpen());
  }

  void Store(const QString& number, const QString& name, const QString& text) {
    Fill(number, name, text);
    Click(C::SaveButton);
  }
  // Sets the number alone; name and text stay as they were until a record is read into them.
  void Load(const QString& number) {
    Window().NumberField()->setText(number);
    Click(C::LoadButton);
  }

  void ExpectForm(const QString& number, const QString& name, const QString& text) {
    EXPECT_EQ(Window().NumberField()->text(), number);
    EXPECT_EQ(Window().NameField()->text(), name);
    EXPECT_EQ(Window().TextField()->Text(), text);
  }
  // What a successful Save and a Clear leave behind: a new, unchanged record with the cursor in
  // the number field and its "0" selected, ready to be typed over.
  void ExpectResetForm() {
    ExpectForm("0", "", "");
    EXPECT_TRUE(Window().IsNewRecord());
    EXPECT_FALSE(Window().IsModified());
    EXPECT_EQ(Focus(), Control(C::NumberEdit));
    EXPECT_EQ(Window().NumberField()->selectedText(), "0");
    EXPECT_EQ(Window().NumberField()->selectionStart(), 0);
  }
  void ExpectReport(std::size_t index, const std::string& text) {
    ASSERT_LT(index, platform_.Boxes().size());
    EXPECT_EQ(platform_.Boxes()[index].text, text);
    EXPECT_EQ(platform_.Boxes()[index].caption, "BTRIEVE IO ERROR");
    EXPECT_EQ(platform_.Boxes()[index].style, ReportStyle);
    EXPECT_EQ(platform_.Boxes()[index].owner, &Window());
  }

  const std::string path_ = dir_.File("BTRIEVE.ERR");
};

TEST_F(RecordCommands, SaveOfANewNumberInsertsWithoutAQuestion) {
  Store("12", "Name", "Some text");
  EXPECT_TRUE(platform_.Boxes().empty());
  ExpectResetForm();
  // The comparison covers the whole file: one record, equal in its full length to what RecordOf
  // builds.
  EXPECT_EQ(ReadRecords(path_), std::vector<RecordBytes>{RecordOf(12, "Name", "Some text")});

  // An empty name and text store the number and zeros.
  Store("5000", "", "");
  EXPECT_EQ(ReadRecords(path_),
            (std::vector<RecordBytes>{RecordOf(12, "Name", "Some text"), RecordOf(5000, "", "")}));
}

TEST_F(RecordCommands, SaveOverAnExistingNumberAsksFirst) {
  Store("7", "old", "old text");

  platform_.Answer(platform::IDNO);
  Store("7", "new", "new text");
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].text, "Do you want to overwrite?");
  EXPECT_EQ(platform_.Boxes()[0].caption, "Record Already Exists");
  EXPECT_EQ(platform_.Boxes()[0].style, QuestionStyle);
  EXPECT_EQ(platform_.Boxes()[0].owner, &Window());
  // After No the form still holds the typing and still counts as a new record, so the user can
  // change the number or try again.
  ExpectForm("7", "new", "new text");
  EXPECT_TRUE(Window().IsNewRecord());
  EXPECT_EQ(ReadRecords(path_), std::vector<RecordBytes>{RecordOf(7, "old", "old text")});

  platform_.Answer(platform::IDYES);
  // Nothing is filled in again: the Save works from what the form kept after the No.
  Click(C::SaveButton);
  ExpectResetForm();
  EXPECT_EQ(ReadRecords(path_), std::vector<RecordBytes>{RecordOf(7, "new", "new text")});

  // No button at all (the program is quitting) writes nothing.
  platform_.Answer(0);
  Store("7", "guess", "");
  EXPECT_EQ(ReadRecords(path_), std::vector<RecordBytes>{RecordOf(7, "new", "new text")});
}

TEST_F(RecordCommands, LoadShowsTheRecordAndCountsAsUnchanged) {
  Store("3", "three", "the third");
  Load("3");
  ExpectForm("3", "three", "the third");
  EXPECT_FALSE(Window().IsNewRecord());
  EXPECT_FALSE(Window().IsModified());
  EXPECT_TRUE(platform_.Boxes().empty());
}

TEST_F(RecordCommands, SaveOfALoadedRecordUpdatesIt) {
  Store("3", "three", "the third");
  Load("3");
  FocusControl(C::NameEdit);
  // Appended to the loaded name, which makes "three changed" in the file.
  Type(" changed");
  Click(C::SaveButton);
  EXPECT_TRUE(platform_.Boxes().empty());
  ExpectResetForm();
  EXPECT_EQ(ReadRecords(path_),
            std::vector<RecordBytes>{RecordOf(3, "three changed", "the third")});
}

TEST_F(RecordCommands, AChangedKeyIsRefusedAndTheFormKeepsTheTyping) {
  Store("3", "three", "the third");
  Load("3");
  // Changes the number as well, while the window's current record is still number 3. The update
  // then carries another key than the record it is meant for, and the record manager refuses it.
  Fill("4", "four", "the fourth");
  platform_.Answer(platform::IDIGNORE);
  Click(C::SaveButton);
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  ExpectReport(0,
               "Btrieve Error # 10 - Key data may not be modified\r\n"
               "Btrieve Opcode # 3 - Update existing record\r\n");
  EXPECT_EQ(ReadRecords(path_), std::vector<RecordBytes>{RecordOf(3, "three", "the third")});
  // Nothing the user typed is lost.
  ExpectForm("4", "four", "the fourth");
  // Still an existing record: the refused update does not turn the form into a new one that a
  // further Save would insert.
  EXPECT_FALSE(Window().IsNewRecord());
  EXPECT_TRUE(Window().IsModified());
}

// Two editors load one record; the other saves first. This one's save must
// not undo the other's: it is reported, nothing is written, the form keeps
// the typing, and a Load shows the other's record to go on from.
TEST_F(RecordCommands, ASaveOverAnotherEditorsEarlierSaveIsRefusedAndTheFormKept) {
  Store("800", "eight hundred", "as first saved");
  Load("800");
  {
    // A second position block plays the other editor. Its scope ends before the window saves.
    testsupport::EngineFile other;
    ASSERT_EQ(other.Open(path_), BTR_SUCCESS);
    std::int16_t number = 800;
    // An update goes to the record read last on the same position block, so this read has to come
    // first.
    ASSERT_EQ(other.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
    ASSERT_EQ(other.UpdateRecord(RecordOf(800, "eight hundred", "the other's text")), BTR_SUCCESS);
  }
  FocusControl(C::TextEdit);
  Window().TextField()->selectAll();
  Type("mine");
  platform_.Answer(platform::IDIGNORE);
  Click(C::SaveButton);
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  ExpectReport(0,
               "Btrieve Error # 80 - Record has been changed\r\n"
               "Btrieve Opcode # 3 - Update existing record\r\n");
  EXPECT_EQ(ReadRecords(path_),
            std::vector<RecordBytes>{RecordOf(800, "eight hundred", "the other's text")});
  // The form shows neither the other's text nor a reset, so the user can still copy out what was
  // typed.
  ExpectForm("800", "eight hundred", "mine");
  EXPECT_TRUE(Window().IsModified());

  // Reading the record again is what lets the next Save pass: it now starts from the other's
  // version.
  Load("800");
  ExpectForm("800", "eight hundred", "the other's text");
  FocusControl(C::TextEdit);
  Window().TextField()->selectAll();
  Type("the other's text, and mine");
  Click(C::SaveButton);
  EXPECT_EQ(platform_.Boxes().size(), 1u) << "no second report";
  ExpectResetForm();
  EXPECT_EQ(ReadRecords(path_),
            std::vector<RecordBytes>{RecordOf(800, "eight hundred", "the other's text, and mine")});
}

// How many more inserts are to fail. It lies outside the function because BTRCALL's parameters
// have no place for it.
int insertFailures = 0;

// Answers a failing insert itself, so the file is not touched; everything else reaches the real
// record manager.
std::int16_t InsertFailsWhileAsked(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                                   std::uint16_t* dataLength, void* keyBuffer,
                                   std::uint8_t keyLength, std::int8_t keyNumber) {
  if (operation == BTR_OP_INSERT && insertFailures > 0) {
    --insertFailures;
    return BTR_DISK_FULL;
  }
  return BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
}

TEST_F(RecordCommands, AFailedInsertKeepsTheFormForAnotherSave) {
  // A real disk is not full on demand.
  ScopedRecordManager manager(InsertFailsWhileAsked);
  // Ignore and Abort must both keep the form. The counter is set anew in each round, since a
  // failure uses it up.
  for (const int answer : {platform::IDIGNORE, platform::IDABORT}) {
    platform_.ClearBoxes();
    insertFailures = 1;
    platform_.Answer(answer);
    Store("8", "eight", "text");
    ExpectReport(0, "Btrieve Error # 18 - Disk full\r\nBtrieve Opcode # 2 - Insert new record\r\n");
    ExpectForm("8", "eight", "text");
    EXPECT_TRUE(Window().IsNewRecord());
    EXPECT_TRUE(ReadRecords(path_).empty());
  }
  // One code from two rounds: Abort asks the program to quit, Ignore does not.
  EXPECT_EQ(platform_.QuitCodes(), std::vector<int>{999});
  // The counter is back at 0, so the same form, not filled in again, is now inserted.
  Click(C::SaveButton);
  ExpectResetForm();
  EXPECT_EQ(ReadRecords(path_), std::vector<RecordBytes>{RecordOf(8, "eight", "text")});
}

// Operation codes in the order of the calls; the test clears it before each command it looks at.
std::vector<std::uint16_t> operationsSeen;

// Notes the operation and passes the call on unchanged, so the commands work on the real file as
// usual.
std::int16_t RecordOperations(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                              std::uint16_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                              std::int8_t keyNumber) {
  operationsSeen.push_back(operation);
  return BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
}

// The existence probe is the key-only read, then the insert; after a
// confirmed overwrite, the read that positions the update.
TEST_F(RecordCommands, SaveCallsTheRecordManagerInItsOrder) {
  ScopedRecordManager manager(RecordOperations);
  operationsSeen.clear();
  Store("3", "three", "");
  EXPECT_EQ(operationsSeen,
            (std::vector<std::uint16_t>{BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, BTR_OP_INSERT}));
  operationsSeen.clear();
  platform_.Answer(platform::IDYES);
  Store("3", "again", "");
  // The probe reads no data and can't serve as the start of an update, so after the Yes a full
  // read comes before it.
  EXPECT_EQ(operationsSeen, (std::vector<std::uint16_t>{BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS,
                                                        BTR_OP_GET_EQUAL, BTR_OP_UPDATE}));
}

// The field's limit of 5 characters is the typist's: a record's number is
// shown whole, down to -32768, and every record loads, saves, steps and
// deletes, whatever its number.
TEST_F(RecordCommands, EveryNumberOfTheFileIsShownWholeAndWorkedOn) {
  // In ascending order, which is also the key order, so the expected list can be built by walking
  // this one.
  const std::int16_t numbers[] = {-32768, -12345, -10000, -1, 32767};
  for (const std::int16_t number : numbers)
    apptest::InsertRaw(path_, RecordOf(number, "n", "t"));
  const auto show = [this](const QString& number) {
    // Reached as a user reaches it: Prev from the highest.
    Load("32767");
    // Stops at a box as well: stepping past the lowest record brings a report, and without that
    // condition a number that isn't there would keep the loop going.
    while (Window().NumberField()->text() != number && platform_.Boxes().empty())
      Click(C::PrevButton);
    ASSERT_EQ(Window().NumberField()->text(), number);
  };
  // These three take six characters with the sign, one more than may be typed.
  for (const char* number : {"-32768", "-12345", "-10000"}) {
    show(number);
    // Load reads the number shown, Save of an edit updates that record.
    Click(C::LoadButton);
    ExpectForm(number, "n", "t");
    FocusControl(C::NameEdit);
    Press(Qt::Key_End);
    Type("!");
    Click(C::SaveButton);
    EXPECT_TRUE(platform_.Boxes().empty()) << number;
    ExpectResetForm();
  }
  std::vector<RecordBytes> expected;
  // -32768, -12345 and -10000 were edited to "n!"; -1 and 32767 were not.
  for (const std::int16_t number : numbers)
    expected.push_back(RecordOf(number, number > -10000 ? "n" : "n!", "t"));
  EXPECT_EQ(ReadRecords(path_), expected);

  show("-12345");
  Click(C::NextButton);
  EXPECT_EQ(Window().NumberField()->text(), "-10000");
  // From -10000 the two steps back pass -12345 and reach -32768; the Next below then lands on
  // -12345, the record to be deleted.
  Click(C::PrevButton);
  Click(C::PrevButton);
  EXPECT_EQ(Window().NumberField()->text(), "-32768");
  Click(C::NextButton);
  platform_.Answer(platform::IDYES);
  Window().MenuItem(MenuId::RecordsDelete)->trigger();
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].text, "Do you want to delete record -12345?");
  // Index 1 is -12345, the second lowest.
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(ReadRecords(path_), expected);

  // Typed, the field still takes five characters.
  FocusControl(C::NumberEdit);
  Window().NumberField()->selectAll();
  // Six digits are typed and the sixth is dropped.
  Type("123456");
  EXPECT_EQ(Window().NumberField()->text(), "12345");
}

TEST_F(RecordCommands, LoadOfAMissingNumberIsReportedAndChangesNothing) {
  Store("1", "one", "");
  // Typed but not saved, so the test can tell that a failed read leaves the fields alone.
  Fill("2", "typed", "kept");
  platform_.Answer(platform::IDIGNORE);
  Click(C::LoadButton);
  ExpectReport(0,
               "Btrieve Error # 4 - Key value not found\r\n"
               "Btrieve Opcode # 5 - Read record equal to key\r\n");
  ExpectForm("2", "typed", "kept");
  EXPECT_TRUE(Window().IsNewRecord());
}

TEST_F(RecordCommands, NextAndPrevStepInNumberOrderAndReportTheEnds) {
  // Stored out of order on purpose: the steps must follow the numbers, not the order of saving.
  for (const char* number : {"30", "10", "20"})
    Store(number, QStringLiteral("n") + number, QStringLiteral("t") + number);
  Store("65535", "minus one", "");  // stored as -1, first in order
  Load("20");
  Click(C::NextButton);
  ExpectForm("30", "n30", "t30");
  platform_.Answer(platform::IDIGNORE);
  Click(C::NextButton);
  ExpectReport(0, "Btrieve Error # 9 - End of file\r\nBtrieve Opcode # 6 - Read next record\r\n");
  // The form stays on the last record, and the position with it: the Prev that follows gives 20,
  // not 30 once more.
  ExpectForm("30", "n30", "t30");
  EXPECT_FALSE(Window().IsNewRecord());

  for (const char* number : {"20", "10", "-1"}) {
    Click(C::PrevButton);
    EXPECT_EQ(Window().NumberField()->text(), number);
  }
  platform_.Answer(platform::IDIGNORE);
  Click(C::PrevButton);
  ExpectReport(1,
               "Btrieve Error # 9 - End of file\r\n"
               "Btrieve Opcode # 7 - Read previous record\r\n");
  ExpectForm("-1", "minus one", "");
}

// Save and Clear both give up the current record, so a step has nothing to start from. It then
// does nothing at all, without even a report.
TEST_F(RecordCommands, StepNeedsARecordReadBefore) {
  Store("1", "one", "");
  Store("2", "two", "");
  // After start of the form, after Save and after Clear: nothing.
  for (const int step : {C::NextButton, C::PrevButton})
    Click(step);
  Load("1");
  // Record 1 was just read, so a step would have found record 2 if Clear had kept the position.
  Click(C::ClearButton);
  for (const int step : {C::NextButton, C::PrevButton})
    Click(step);
  ExpectForm("0", "", "");
  EXPECT_TRUE(Window().IsNewRecord());
  EXPECT_TRUE(platform_.Boxes().empty());
}

TEST_F(RecordCommands, StepWithUnsavedChangesAsksFirst) {
  Store("1", "one", "");
  Store("2", "two", "");
  Load("1");
  FocusControl(C::TextEdit);
  Type("unsaved");
  platform_.Answer(platform::IDYES);
  // Yes stops the step and leaves the typing for the user to save; the No further down gives the
  // change up and moves on.
  Click(C::NextButton);
  ExpectForm("1", "one", "unsaved");
  platform_.Answer(platform::IDNO);
  Click(C::NextButton);
  ExpectForm("2", "two", "");
  ASSERT_EQ(platform_.Boxes().size(), 2u);
  EXPECT_EQ(platform_.Boxes()[0].text, "Do you want to save?");
}

// The answers work as they do for a step: Yes leaves the form untouched, No resets it.
TEST_F(RecordCommands, ClearWithAFileAsksAboutChanges) {
  Fill("5", "five", "");
  platform_.Answer(platform::IDYES);
  Click(C::ClearButton);
  ExpectForm("5", "five", "");
  platform_.Answer(platform::IDNO);
  Click(C::ClearButton);
  ExpectResetForm();
}

TEST_F(RecordCommands, NumberConversions) {
  // The stored column is empty where the field holds no number. "65535" does not fit 16 signed
  // bits and wraps to 65535 - 65536 = -1; "$1F" is hexadecimal, 1 * 16 + 15 = 31.
  const struct {
    const char* field;
    bool pasted;
    std::optional<std::int16_t> stored;
  } rows[] = {
      {"65535", false, -1},      {"$1F", true, 31},          {"-7", true, -7},
      {"", false, std::nullopt}, {"+", false, std::nullopt}, {"1x", true, std::nullopt},
  };
  for (const auto& row : rows) {
    FocusControl(C::NumberEdit);
    // Emptied first, so that what the previous row left does not mix with this row's input.
    Window().NumberField()->setText(QString());
    if (row.pasted) {
      QGuiApplication::clipboard()->setText(QString::fromLatin1(row.field));
      Press(Qt::Key_V, Qt::ControlModifier);
    } else {
      Type(row.field);
    }
    ASSERT_EQ(Window().NumberField()->text(), row.field);
    FocusControl(C::NameEdit);
    Window().NameField()->setText(QStringLiteral("r"));
    Click(C::SaveButton);
    if (!row.stored) {
      // Silently nothing: no box, no record, the form as it was.
      EXPECT_EQ(Window().NumberField()->text(), row.field);
      Click(C::LoadButton);
      EXPECT_EQ(Window().NumberField()->text(), row.field);
      continue;
    }
    ExpectResetForm();
    Window().NumberField()->setText(QString::fromLatin1(row.field));
    Click(C::LoadButton);
    // Loading with the same spelling must find the record, and the field then shows the plain
    // decimal number: "$1F" comes back as "31".
    EXPECT_EQ(Window().NumberField()->text(), QString::number(*row.stored)) << row.field;
    Window().ClearCommand();
  }
  EXPECT_TRUE(platform_.Boxes().empty());
  // Three records for six rows, in key order and not in row order.
  EXPECT_EQ(ReadRecords(path_),
            (std::vector<RecordBytes>{RecordOf(-7, "r", ""), RecordOf(-1, "r", ""),
                                      RecordOf(31, "r", "")}));
}

// The reset selects its "0" so that the next key replaces it; a menu worked
// by keyboard or another window taking the focus meanwhile keeps that.
TEST_F(RecordCommands, TheResetsSelectedZeroOutlastsAFocusElsewhere) {
  // Two ways to lose the focus: to the menu bar inside the window, and to another window, which is
  // gone again when the function returns.
  const std::function<void()> focusElsewhere[] = {
      [this] { Window().menuBar()->setFocus(Qt::MenuBarFocusReason); },
      [] {
        QWidget other;
        other.show();
        other.setFocus(Qt::OtherFocusReason);
      },
  };
  int number = 7;
  for (const auto& elsewhere : focusElsewhere) {
    // A new number in each round, so the Save inserts and no question about overwriting comes up.
    Store(QString::number(number++), "n", "t");
    ExpectResetForm();
    elsewhere();
    Window().NumberField()->setFocus(Qt::OtherFocusReason);
    // Typed without selecting anything first. Had the selection been lost, the "0" would remain
    // beside the "12".
    Type("12");
    EXPECT_EQ(Window().NumberField()->text(), "12");
  }
}

TEST_F(RecordCommands, LineBreaksAreStoredAsBlanks) {
  FocusControl(C::TextEdit);
  Type("one");
  Press(Qt::Key_Return);
  Type("two");
  Press(Qt::Key_Return, Qt::ShiftModifier);  // a line break inside the paragraph
  Type("three");
  Press(Qt::Key_Return);
  Window().NumberField()->setText(QStringLiteral("1"));
  Click(C::SaveButton);
  // Each of the three breaks becomes one blank, the last one included, hence the blank at the end.
  EXPECT_EQ(ReadRecords(path_), std::vector<RecordBytes>{RecordOf(1, "", "one two three ")});
  Load("1");
  ExpectForm("1", "", "one two three ");

  // Pasted CR LF pairs too.
  Window().ClearCommand();
  FocusControl(C::TextEdit);
  // Holds all three kinds of line end. The CR LF pair counts as one break: "a b c " has one blank
  // after the "a", not two.
  QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb\rc\n"));
  Press(Qt::Key_V, Qt::ControlModifier);
  Window().NumberField()->setText(QStringLiteral("2"));
  Click(C::SaveButton);
  // Number 2 is the higher key, so its record comes last.
  EXPECT_EQ(ReadRecords(path_).back(), RecordOf(2, "", "a b c "));
}

TEST_F(RecordCommands, EveryByteComesBackAsItWasStored) {
  // Names of every byte value but 0, texts of every value but 0, CR and LF:
  // loaded and saved again, each record is unchanged.
  std::string all;
  for (int value = 1; value < 256; ++value)
    all.push_back(static_cast<char>(value));
  std::string text = all;
  // CR and LF are left out because a line break in the text is stored as a blank and would not
  // come back as it was.
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  std::vector<RecordBytes> stored;
  for (std::int16_t chunk = 0; chunk < 4; ++chunk) {
    // The 255 values are spread over four names of up to 80 bytes: three full ones and a last one
    // with the remaining 15.
    stored.push_back(RecordOf(chunk, all.substr(static_cast<std::size_t>(chunk) * 80, 80), text));
    apptest::InsertRaw(path_, stored.back());
  }
  for (std::int16_t chunk = 0; chunk < 4; ++chunk) {
    Load(QString::number(chunk));
    ASSERT_FALSE(Window().IsNewRecord());
    // Saved without an edit, which must write the same bytes again and raise no question.
    Click(C::SaveButton);
    ASSERT_TRUE(platform_.Boxes().empty());
  }
  EXPECT_EQ(ReadRecords(path_), stored);
  // What the form showed is the code page's character of each byte.
  Load("1");
  // Name 1 starts at offset 80, and as the values start at 1, the byte there is 81, or 0x51.
  EXPECT_EQ(Window().NameField()->text().at(0), QChar(0x51));
  // Byte 0x80, after bytes 1 to 0x7F less CR and LF.
  EXPECT_EQ(Window().TextField()->Text().at(0x80 - 3), QChar(0x20AC));
}

TEST_F(RecordCommands, RecordsThisSystemDidNotWriteAreShownCut) {
  // Filled to the last byte, so no zero ends the name or the text early and the form has to stop
  // at its own limits.
  RecordBytes foreign(ErrorRecordLength, 'z');
  // The first two bytes are the number, low byte first, which makes 9. The 200 in the third is
  // more than the 80 characters a name may show.
  foreign[0] = 9;
  foreign[1] = 0;
  foreign[2] = 200;
  apptest::InsertRaw(path_, foreign);
  Load("9");
  EXPECT_EQ(Window().NameField()->text(), QString(80, u'z'));
  EXPECT_EQ(Window().TextField()->Text(), QString(900, u'z'));
  // Saving writes the record in the editor's own form: the name cut to 80, the text to 900, and
  // the last byte, a 'z' before, set to zero.
  Click(C::SaveButton);
  const std::vector<RecordBytes> records = ReadRecords(path_);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], RecordOf(9, std::string(80, 'z'), std::string(900, 'z')));
  EXPECT_EQ(records[0][983], 0);
}

// A name that another program stored with control characters shows them as
// escapes; saved unchanged it keeps its bytes, and an edit stores what the
// field shows.
TEST_F(RecordCommands, AForeignNameWithControlCharactersShowsThemEscaped) {
  // The literal is split after \x1b because the C that follows is a hexadecimal digit and would be
  // read as part of the escape.
  const RecordBytes foreign = RecordOf(7,
                                       "A\tB\x1b"
                                       "C\x81",
                                       "text");
  apptest::InsertRaw(path_, foreign);
  Load("7");
  EXPECT_EQ(Window().NameField()->text(), QStringLiteral("A\\tB\\x1bC\\u0081"));
  // Showing the escapes must not count as an edit; otherwise the next Save would write them in
  // place of the bytes.
  EXPECT_FALSE(Window().IsModified());
  Click(C::SaveButton);
  EXPECT_EQ(ReadRecords(path_), std::vector<RecordBytes>{foreign});

  Load("7");
  FocusControl(C::NameEdit);
  Press(Qt::Key_End);
  Type("!");
  Click(C::SaveButton);
  // After the edit the escapes are stored as the plain characters on show: a backslash and a "t"
  // where the tab was.
  EXPECT_EQ(ReadRecords(path_),
            std::vector<RecordBytes>{RecordOf(7, "A\\tB\\x1bC\\u0081!", "text")});
}

TEST_F(RecordCommands, TextsTheFileCannotHoldAreNotStored) {
  // Set from outside the fields' checks, so only Save stands in the way.
  Window().NumberField()->setText(QStringLiteral("1"));
  // A Greek capital omega, which the file's single-byte code page has no byte for.
  Window().NameField()->setText(QStringLiteral("\u03A9"));
  platform_.Answer(platform::IDOK);
  Click(C::SaveButton);
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].caption, "Information");
  // Refused as a whole, with no substitute character written, and the name stays in the field to
  // be corrected.
  EXPECT_TRUE(ReadRecords(path_).empty());
  EXPECT_EQ(Window().NameField()->text(), QStringLiteral("\u03A9"));
}

}  // namespace
