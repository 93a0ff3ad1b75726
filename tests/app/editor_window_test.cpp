// The window without a file: form, menu, keyboard, fields, close request.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <map>
#include <span>

#include "app/form_ids.h"
#include "app/number_edit.h"
#include "app/tab_edit.h"
#include "tests/app/window_fixture.h"
#include "tests/support/run_program.h"

namespace {

using apptest::WindowTest;
namespace C = ControlId;

// The expected styles are compared for equality with what the platform records, so a box that
// gains or loses one flag fails its test.
constexpr unsigned QuestionStyle = platform::MB_YESNO | platform::MB_ICONQUESTION;
constexpr unsigned ValidatorStyle = platform::MB_OK | platform::MB_ICONEXCLAMATION;

// Nothing is focused, typed or clicked beforehand, so this pins what the fixture's fresh window
// looks like. Other tests lean on these values, above all on the number field starting as "0".
TEST_F(WindowTest, StartUpState) {
  EXPECT_EQ(Window().windowTitle(), "Vellumcraft");
  EXPECT_EQ(Window().pos(), QPoint(10, 10));
  EXPECT_EQ(Window().size(), QSize(655, 470));
  EXPECT_EQ(Window().NumberField()->text(), "0");
  EXPECT_EQ(Window().NameField()->text(), "");
  EXPECT_EQ(Window().TextField()->Text(), "");
  EXPECT_FALSE(Window().IsModified());
  EXPECT_FALSE(Window().FileOpen());
  EXPECT_EQ(Window().File(), nullptr);
  EXPECT_TRUE(Window().IsNewRecord());
  EXPECT_EQ(Window().FileNameBuffer(), "");
  // No control has the focus.
  EXPECT_EQ(Focus(), &Window());
  EXPECT_TRUE(platform_.Boxes().empty());
}

TEST_F(WindowTest, ControlsAtTheirPlaces) {
  const struct {
    int id;
    const char* text;
    // Read as x, y, width and height inside the parent. The Save button, for example, spans x 120
    // to 179 and Load begins at 210, which leaves a gap of 30 pixels.
    QRect place;
  } rows[] = {
      {C::NumberEdit, "0", {120, 10, 70, 24}},
      {C::NameEdit, "", {120, 50, 500, 24}},
      {C::TextEdit, "", {120, 90, 500, 240}},
      {C::SaveButton, "Save", {120, 365, 60, 30}},
      {C::LoadButton, "Load", {210, 365, 60, 30}},
      {C::ClearButton, "Clear", {300, 365, 60, 30}},
      {C::NextButton, "Next", {390, 365, 60, 30}},
      {C::PrevButton, "Prev", {480, 365, 60, 30}},
      {C::NumberLabel, "Error Number :", {10, 10, 110, 24}},
      {C::NameLabel, "Error Name :", {10, 50, 110, 24}},
      {C::TextLabel, "Error Text :", {10, 90, 110, 24}},
  };
  for (const auto& row : rows) {
    // Controls are looked up by id, and a missing one ends the test because the lines below use
    // the pointer. The text column is compared for buttons and labels only; the start texts of the
    // three fields are checked in StartUpState.
    QWidget* control = Control(row.id);
    ASSERT_NE(control, nullptr) << row.id;
    EXPECT_EQ(control->geometry(), row.place) << row.id;
    EXPECT_TRUE(control->isVisible()) << row.id;
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), row.text);
      // Qt keeps the two flags apart: an auto-default button in a dialog becomes the default one
      // merely by taking the focus, so both have to be off.
      EXPECT_FALSE(button->isDefault()) << row.id;
      EXPECT_FALSE(button->autoDefault()) << row.id;
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), row.text);
      EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    }
  }
  // The number field's limit of 5 is the typist's (NumberFieldTypingFilter).
  EXPECT_EQ(Window().NameField()->maxLength(), 80);
  EXPECT_EQ(Window().TextField()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // Resizing moves nothing.
  Window().resize(900, 700);
  EXPECT_EQ(Control(C::PrevButton)->geometry(), QRect(480, 365, 60, 30));
}

TEST_F(WindowTest, MenuItems) {
  const struct {
    int id;
    const char* text;
  } rows[] = {
      {MenuId::FileNew, "&New..."},
      {MenuId::FileOpen, "&Open..."},
      {MenuId::FileClose, "&Close"},
      {MenuId::FileExit, "E&xit"},
      {MenuId::EditCut, "&Cut\tShift+Del"},
      {MenuId::EditCopy, "&Copy\tShift+Ins"},
      {MenuId::EditPaste, "&Paste\tCtrl+Ins"},
      {MenuId::RecordsList, "&List..."},
      {MenuId::RecordsFind, "&Find..."},
      {MenuId::RecordsDelete, "&Delete"},
      {MenuId::RecordsExport, "&Export..."},
      {MenuId::RecordsImport, "&Import..."},
      {MenuId::RecordsCheck, "&Check..."},
  };
  for (const auto& row : rows) {
    QAction* item = Window().MenuItem(row.id);
    ASSERT_NE(item, nullptr) << row.id;
    // The raw text is compared. The ampersand marks the letter to underline, and whatever follows
    // the tab character is drawn in the menu's shortcut column without binding any key.
    EXPECT_EQ(item->text(), row.text);
    EXPECT_TRUE(item->isEnabled());
    // Shown only: no key is bound to any command.
    EXPECT_TRUE(item->shortcut().isEmpty()) << row.id;
  }
  const QList<QAction*> popups = Window().menuBar()->actions();
  // The size is asserted before the list is indexed, since an index past the end of a QList is not
  // allowed.
  ASSERT_EQ(popups.size(), 3);
  EXPECT_EQ(popups[0]->text(), "&File");
  EXPECT_EQ(popups[1]->text(), "&Edit");
  EXPECT_EQ(popups[2]->text(), "&Records");
}

// Every row of the window's commands has its item on the menu bar or its
// button on the form, and nothing is built there without a row.
TEST_F(WindowTest, EveryCommandHasItsItemOrButton) {
  // The test goes both ways. It first collects what was really built on the menu bar, then walks
  // the table and looks each row up in it; the counts at the end catch anything built that no row
  // asked for.
  const std::span<const CommandRow<EditorWindow>> rows = EditorWindow::Commands();
  // What the menu bar shows for one id: the item, the title of the popup holding it, and whether a
  // separator stands directly above it.
  struct Built {
    QAction* item;
    QString popup;
    bool afterSeparator;
  };
  std::map<int, Built> items;
  for (QAction* popup : Window().menuBar()->actions()) {
    // Starts afresh for each popup, so a separator at the end of one menu cannot count for the
    // first item of the next.
    bool separator = false;
    for (QAction* item : popup->menu()->actions()) {
      if (item->isSeparator()) {
        separator = true;
        continue;
      }
      // The command id travels in the action's data. An item without data reads as 0, so two such
      // items collide in the map and are reported.
      const int id = item->data().toInt();
      EXPECT_TRUE(items.emplace(id, Built{item, popup->text(), separator}).second)
          << "two items with the id " << id;
      // Only the item right below a separator is marked, so the flag drops again after each item.
      separator = false;
    }
  }
  // findChildren lists siblings in the order they were added to their parent, which is what lets
  // the loop below compare the buttons with the table by position.
  const QList<QPushButton*> buttons = Window().centralWidget()->findChildren<QPushButton*>();

  std::size_t menuRows = 0;
  qsizetype buttonRows = 0;
  for (const CommandRow<EditorWindow>& row : rows) {
    // Addresses are compared, not contents. If two rows had the same source and id, the lookup
    // could return only one of them, and the check would fail for the other.
    EXPECT_EQ(FindCommandRow(rows, row.source, row.id), &row) << row.text << ": its id is taken";
    if (row.source == CommandSource::Menu) {
      ++menuRows;
      const auto built = items.find(row.id);
      ASSERT_NE(built, items.end()) << row.text << " is not on the menu bar";
      // The window's own lookup by id has to give the very action found on the menu bar, not a
      // second one with the same text.
      EXPECT_EQ(built->second.item, Window().MenuItem(row.id)) << row.text;
      EXPECT_EQ(built->second.item->text(), row.text);
      EXPECT_EQ(built->second.popup, row.menu) << row.text;
      EXPECT_EQ(built->second.afterSeparator, row.separatorAbove) << row.text;
    } else {
      auto* button = qobject_cast<QPushButton*>(Control(row.id));
      ASSERT_NE(button, nullptr) << row.text;
      // Guards the index in the next line: with more button rows than buttons, at() would run past
      // the end of the list.
      ASSERT_LT(buttonRows, buttons.size());
      EXPECT_EQ(buttons.at(buttonRows++), button) << row.text << ": buttons stand in row order";
      EXPECT_EQ(button->text(), row.text);
      EXPECT_EQ(button->geometry(), row.place) << row.text;
    }
  }
  // Each menu row has found its item by now and the ids are distinct, so equal counts mean that no
  // item is left over. The same reasoning holds for the buttons.
  EXPECT_EQ(items.size(), menuRows) << "an item without a row";
  EXPECT_EQ(buttons.size(), buttonRows) << "a button without a row";
  // The Error Number field shares its id with the menu's Close.
  EXPECT_EQ(FindCommandRow(rows, CommandSource::Button, C::NumberEdit), nullptr);
}

// vellumcraft(1), as man shows it, gives each item of the Records menu a
// paragraph of its own, and man finds nothing wrong in the page.
TEST_F(WindowTest, TheManualDescribesEveryRecordsMenuItem) {
  // The test needs the real man program, so it is skipped, not failed, on a machine without one.
  const std::string man = testsupport::FindOnPath("man");
  if (man.empty()) GTEST_SKIP() << "no man here (package man-db)";
  // The option -l formats a local file instead of searching the installed pages, and --warnings
  // makes man report formatting trouble. The width of 200 and the fixed locale keep the output
  // from depending on the terminal and language of whoever runs the test.
  const testsupport::ProgramResult shown = testsupport::RunProgram(
      {man, "--warnings", "-l", VELLUMCRAFT_MANUAL}, "",
      testsupport::ChildSetting{{"MANWIDTH=200", "LC_ALL=C.UTF-8"}, false, ""});
  ASSERT_EQ(shown.exitStatus, 0) << shown.err;
  // The warnings arrive on the error output and need not change the exit status, so the two are
  // checked separately.
  EXPECT_EQ(shown.err, "");
  // Index 2 is the Records menu, an order that MenuItems checks.
  QMenu* records = Window().menuBar()->actions()[2]->menu();
  ASSERT_NE(records, nullptr);
  for (const QAction* item : records->actions()) {
    // The mnemonic mark is taken out, so "&List..." is searched for as "List...". The text is a
    // copy, and the menu item itself stays as it was.
    const std::string name = item->text().remove('&').toStdString();
    // A line break and seven blanks must stand before the name. It therefore has to begin a line
    // at the page's body indent, and a mention in the middle of a sentence does not count.
    EXPECT_NE(shown.out.find("\n       " + name), std::string::npos) << name << "\n" << shown.out;
  }
}

TEST_F(WindowTest, TabAndShiftTabGoRoundTheWholeOrder) {
  const int order[] = {C::NumberEdit, C::NameEdit,    C::TextEdit,   C::SaveButton,
                       C::LoadButton, C::ClearButton, C::NextButton, C::PrevButton};
  // The first Tab starts from the window itself, as no control has the focus yet. Leaving the
  // number field by Tab runs its range check, which the initial "0" passes, so no box interrupts
  // the round.
  for (const int id : order) {
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), Control(id)) << id;
  }
  Press(Qt::Key_Tab);
  EXPECT_EQ(Focus(), Control(C::NumberEdit)) << "from Prev back to the number";
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Focus(), Control(C::PrevButton)) << "from the number back to Prev";
  // Starts one past the last entry because Prev was reached just above. Seven more steps back end
  // on the number field.
  for (auto it = std::rbegin(order) + 1; it != std::rend(order); ++it) {
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), Control(*it)) << *it;
  }
  EXPECT_EQ(Window().TextField()->Text(), "") << "no tab character entered the text";
  EXPECT_TRUE(platform_.Boxes().empty());
}

// Qt's push buttons by default hand the focus to a neighbouring button on an arrow key. The first,
// a middle and the last button of the row are tried with all four keys.
TEST_F(WindowTest, ArrowKeysKeepTheFocus) {
  for (const int id : {C::SaveButton, C::ClearButton, C::PrevButton}) {
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
      // The focus is set again before each key, so one wrong move does not spoil the cases after
      // it.
      FocusControl(id);
      Press(key);
      EXPECT_EQ(Focus(), Control(id)) << id << " key " << key;
    }
  }
}

TEST_F(WindowTest, SpacePressesTheFocusedButton) {
  FocusControl(C::NameEdit);
  Type("changed");
  FocusControl(C::ClearButton);
  Press(Qt::Key_Space);
  // Clear without a file asks nothing and resets the form.
  EXPECT_EQ(Window().NameField()->text(), "");
  EXPECT_EQ(Focus(), Control(C::NumberEdit));
  // With the 0 selected, the next digit typed replaces it instead of being added after it.
  EXPECT_EQ(Window().NumberField()->selectedText(), "0");
  EXPECT_FALSE(Window().IsModified());
}

// Each key is judged as it arrives, and a refused one is dropped without stopping those that
// follow: "1a2" leaves "12" and "$1F" leaves "1". The sixth digit of "123456" finds the field
// full. "9999" stays, because the range is not a matter for typing but for Tab.
TEST_F(WindowTest, NumberFieldTypingFilter) {
  const struct {
    const char* typed;
    const char* shown;
  } rows[] = {
      {"a", ""},           {" ", ""},        {"-", ""},    {"+12", "+12"},   {"1a2", "12"},
      {"123456", "12345"}, {"5000", "5000"}, {"$1F", "1"}, {"9999", "9999"},
  };
  for (const auto& row : rows) {
    Window().NumberField()->setText(QString());
    FocusControl(C::NumberEdit);
    Type(row.typed);
    EXPECT_EQ(Window().NumberField()->text(), row.shown) << row.typed;
  }
  // A refused key leaves the change mark as it was.
  Window().NumberField()->setText(QStringLiteral("0"));
  // The focus is still in the number field from the last row, and setText has put the caret behind
  // the 0 and reset the field's modified flag.
  Type("x");
  EXPECT_FALSE(Window().IsModified());
  Type("1");
  EXPECT_TRUE(Window().IsModified());
}

// The filter applies to typed keys, not to the clipboard. The pasted text has exactly five
// characters, so the length limit does not cut it either.
TEST_F(WindowTest, PastedTextStaysInTheNumberFieldAndBlocksTyping) {
  QGuiApplication::clipboard()->setText(QStringLiteral("ab$1F"));
  Window().NumberField()->setText(QString());
  FocusControl(C::NumberEdit);
  Press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Window().NumberField()->text(), "ab$1F");
  Window().NumberField()->setText(QStringLiteral("ab"));
  Window().NumberField()->setCursorPosition(2);
  // The key alone would be fine, but the result would be "ab1", which is no number, so the key is
  // refused.
  Type("1");
  EXPECT_EQ(Window().NumberField()->text(), "ab") << "the whole text is checked";
  // Deleting has to work even though the remaining "a" is no number either; otherwise a bad paste
  // could not be corrected by keyboard.
  Press(Qt::Key_Backspace);
  EXPECT_EQ(Window().NumberField()->text(), "a");
}

// The check runs on Tab in either direction and lets the focus go only for a whole number from 0
// to 5000. A leading plus and leading zeros are accepted; an empty field, a lone plus and "1+2"
// are not.
TEST_F(WindowTest, NumberFieldTabCheck) {
  const struct {
    const char* text;
    bool valid;
  } rows[] = {
      {"5000", true},  {"+5000", true}, {"0", true},  {"00012", true}, {"5001", false},
      {"9999", false}, {"1+2", false},  {"+", false}, {"", false},     {"ab", false},
  };
  for (const auto& row : rows) {
    for (const bool back : {false, true}) {
      platform_.ClearBoxes();
      Window().NumberField()->setText(QString::fromLatin1(row.text));
      FocusControl(C::NumberEdit);
      // An answer is queued only where a box is expected, since the valid rows must not raise one.
      if (!row.valid) platform_.Answer(platform::IDOK);
      if (back)
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
      else
        Press(Qt::Key_Tab);
      // "5000" goes on to the name with Tab and round to Prev with Shift+Tab, while "5001" keeps
      // the focus in the number field both times.
      const int expected = row.valid ? (back ? C::PrevButton : C::NameEdit) : C::NumberEdit;
      EXPECT_EQ(Focus(), Control(expected)) << row.text << (back ? " shift" : "");
      if (row.valid) {
        EXPECT_TRUE(platform_.Boxes().empty()) << row.text;
        continue;
      }
      ASSERT_EQ(platform_.Boxes().size(), 1u) << row.text;
      const testsupport::BoxCall& box = platform_.Boxes()[0];
      EXPECT_EQ(box.text, "Value is not in the range 0 to 5000.");
      EXPECT_EQ(box.caption, "Validator");
      EXPECT_EQ(box.style, ValidatorStyle);
      EXPECT_EQ(box.owner, nullptr) << "the validator's box has no owner";
    }
  }
}

// The range check belongs to the Tab keys and not to the loss of focus. The same "9999" raises the
// validator's box in NumberFieldTabCheck.
TEST_F(WindowTest, LeavingTheNumberFieldByMouseChecksNothing) {
  Window().NumberField()->setText(QStringLiteral("9999"));
  FocusControl(C::NumberEdit);
  Click(C::NameEdit);
  EXPECT_EQ(Focus(), Control(C::NameEdit));
  EXPECT_TRUE(platform_.Boxes().empty());
}

// A plain Qt text edit can insert a tab character on Tab. Here the key moves the focus, and Ctrl
// or Alt held with it makes no difference. Shift+Tab arrives from Qt as Key_Backtab, hence the
// separate key in the table.
TEST_F(WindowTest, TabInTheTextFieldWithAnyModifier) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expected;
  } rows[] = {
      {Qt::Key_Tab, Qt::NoModifier, C::SaveButton},
      {Qt::Key_Tab, Qt::ControlModifier, C::SaveButton},
      {Qt::Key_Tab, Qt::AltModifier, C::SaveButton},
      {Qt::Key_Backtab, Qt::ShiftModifier, C::NameEdit},
      {Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, C::NameEdit},
  };
  for (const auto& row : rows) {
    FocusControl(C::TextEdit);
    Type("ab");
    Press(row.key, row.modifiers);
    EXPECT_EQ(Focus(), Control(row.expected)) << row.key << " " << row.modifiers;
  }
  EXPECT_FALSE(Window().TextField()->Text().contains(u'\t'));
  // Five rows typed "ab" once each. Ten letters also show that coming back to the field does not
  // select its text, as the next typing would then have replaced it.
  EXPECT_EQ(Window().TextField()->Text(), "ababababab");
}

TEST_F(WindowTest, TextFieldHoldsAtMost900Characters) {
  TabEdit* text = Window().TextField();
  FocusControl(C::TextEdit);
  text->setPlainText(QString(898, u'a'));
  text->moveCursor(QTextCursor::End);
  // Two places are left of the 900, so "b" and "c" go in and "def" is dropped. The last three
  // characters are then an old "a" followed by "bc".
  Type("bcdef");
  EXPECT_EQ(text->Length(), 900);
  EXPECT_EQ(text->Text().right(3), "abc");

  // A paste is cut where the field is full, wherever the caret is.
  text->setPlainText(QString(890, u'a'));
  QTextCursor caret = text->textCursor();
  // textCursor() returns a copy, so the moved caret takes effect only when it is handed back to
  // the field.
  caret.setPosition(10);
  text->setTextCursor(caret);
  QGuiApplication::clipboard()->setText(QString(50, u'p'));
  Window().MenuItem(MenuId::EditPaste)->trigger();
  EXPECT_EQ(text->Length(), 900);
  // With 890 characters there is room for ten. The first ten of the fifty go in at position 10 and
  // the old text continues right after them; nothing is pushed out at the end.
  EXPECT_EQ(text->Text().mid(10, 11), QString(10, u'p') + u'a');
  EXPECT_TRUE(Window().IsModified());

  // Line breaks count one each.
  text->setPlainText(QString());
  QGuiApplication::clipboard()->setText(QString(1000, u'\n'));
  Window().MenuItem(MenuId::EditPaste)->trigger();
  EXPECT_EQ(text->Length(), 900);

  // An input method's text too.
  text->setPlainText(QString(899, u'a'));
  text->moveCursor(QTextCursor::End);
  QInputMethodEvent compose;
  // A commit string reaches the widget without key presses, so a limit kept only in the key
  // handling would miss it. One place is free, and of "xyz" only the "x" goes in.
  compose.setCommitString(QStringLiteral("xyz"));
  QApplication::sendEvent(text, &compose);
  EXPECT_EQ(text->Length(), 900);
  EXPECT_TRUE(text->Text().endsWith(u'x'));
}

TEST_F(WindowTest, FieldsTakeOnlyCharactersTheFileCanHold) {
  const struct {
    int id;
    // A plain function pointer is enough, as the lambdas capture nothing. It lets one loop read
    // two widgets of different types.
    QString (*read)(EditorWindow&);
  } fields[] = {
      {C::NameEdit, [](EditorWindow& w) { return w.NameField()->text(); }},
      {C::TextEdit, [](EditorWindow& w) { return w.TextField()->Text(); }},
  };
  for (const auto& field : fields) {
    FocusControl(field.id);
    Type("ok");
    // The accented letter and the euro sign are accepted, the two characters after them are
    // dropped one by one, and what was typed before stays.
    TypeCharacter(QStringLiteral("\u00E9"));
    TypeCharacter(QStringLiteral("\u20AC"));
    TypeCharacter(QStringLiteral("\u03A9"));          // not in the code page
    TypeCharacter(QString::fromUcs4(U"\U0001F600"));  // nor anything beyond the basic plane
    EXPECT_EQ(field.read(Window()), QStringLiteral("ok\u00E9\u20AC")) << field.id;

    // A paste with one foreign character is refused whole, and the box says why.
    const struct {
      QString pasted;
      // How the box names the offender: the character itself with its code in brackets, or the
      // code alone for the null character, which has nothing to show.
      std::string told;
    } refusals[] = {
        {QStringLiteral("x\u03A9y"), "\u03A9 (U+03A9)"},
        {QStringLiteral("a") + QString::fromUcs4(U"\U0001F600"), "\U0001F600 (U+1F600)"},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), "U+0000"},
    };
    for (const auto& refusal : refusals) {
      QGuiApplication::clipboard()->setText(refusal.pasted);
      platform_.ClearBoxes();
      platform_.Answer(platform::IDOK);
      Window().MenuItem(MenuId::EditPaste)->trigger();
      // Nothing of the paste goes in, not even the acceptable letters around the foreign
      // character.
      EXPECT_EQ(field.read(Window()), QStringLiteral("ok\u00E9\u20AC")) << field.id;
      ASSERT_EQ(platform_.Boxes().size(), 1u) << field.id;
      EXPECT_EQ(platform_.Boxes()[0].text,
                "The text holds a character that an error-message file cannot store: " +
                    refusal.told + ".");
      EXPECT_EQ(platform_.Boxes()[0].caption, "Information");
      EXPECT_EQ(platform_.Boxes()[0].owner, &Window());
    }
    // Curly quotes lie outside Latin-1 and yet are accepted, so the test for a foreign character
    // cannot simply be a code above 255.
    QGuiApplication::clipboard()->setText(QStringLiteral("\u201Cq\u201D"));
    Window().MenuItem(MenuId::EditPaste)->trigger();
    EXPECT_EQ(field.read(Window()), QStringLiteral("ok\u00E9\u20AC\u201Cq\u201D")) << field.id;
  }
  // An input method's text with a foreign character does not enter the text.
  QInputMethodEvent compose;
  // The text field was the last one in the loop, so the expected text is what that loop left
  // there.
  compose.setCommitString(QStringLiteral("\u4E2D"));
  QApplication::sendEvent(Window().TextField(), &compose);
  EXPECT_EQ(Window().TextField()->Text(), QStringLiteral("ok\u00E9\u20AC\u201Cq\u201D"));
}

// A name holds no control character, however it comes: a paste is refused
// with the box that names it, a typed or composed one stays out. The text
// takes them.
TEST_F(WindowTest, ANameTakesNoControlCharacter) {
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the escape would swallow the C as a further digit.
  const QString pasted = QStringLiteral(
      "A\tB\x1b"
      "C");
  FocusControl(C::NameEdit);
  Type("ok");
  QGuiApplication::clipboard()->setText(pasted);
  platform_.Answer(platform::IDOK);
  Window().MenuItem(MenuId::EditPaste)->trigger();
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  // The paste holds two control characters, a tab and an escape. The box names the first one met,
  // the tab.
  EXPECT_EQ(platform_.Boxes()[0].text,
            "The text holds a character that an error-message file cannot store: U+0009.");
  // These cover the ranges a check could overlook: codes below the blank, the delete character,
  // and the second block of control codes from U+0080 to U+009F.
  for (const QString& control : {QStringLiteral("\x1b"), QStringLiteral("\u0081"),
                                 QStringLiteral("\x7f"), QStringLiteral("\x07")})
    TypeCharacter(control);
  QInputMethodEvent compose;
  compose.setCommitString(QStringLiteral("\u009d"));
  QApplication::sendEvent(Window().NameField(), &compose);
  EXPECT_EQ(Window().NameField()->text(), "ok");

  FocusControl(C::TextEdit);
  QGuiApplication::clipboard()->setText(pasted);
  Window().MenuItem(MenuId::EditPaste)->trigger();
  EXPECT_EQ(Window().TextField()->Text(), pasted);
  // Still the one box from the paste into the name, as the list was not cleared in between. The
  // text field took the same characters without a word.
  EXPECT_EQ(platform_.Boxes().size(), 1u);
}

// A clipboard with nothing on it, as at the start of a desktop session, or
// one whose owner has gone: every way of pasting leaves the fields alone.
TEST_F(WindowTest, PastingAnEmptyClipboardChangesNothing) {
  for (const int id : {C::NameEdit, C::TextEdit}) {
    FocusControl(id);
    Type("kept");
    // A data object without any format stands for the empty clipboard; the clipboard takes
    // ownership of it. The menu item and both key combinations are then tried, since each may
    // reach the field by its own route.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    Window().MenuItem(MenuId::EditPaste)->trigger();
    QTest::keyClick(Window().Control(id), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(Window().Control(id), Qt::Key_Insert, Qt::ShiftModifier);
  }
  EXPECT_EQ(Window().NameField()->text(), "kept");
  EXPECT_EQ(Window().TextField()->Text(), "kept");
  EXPECT_TRUE(platform_.Boxes().empty());
}

// A name is one line: a pasted line break becomes the blank the field shows.
TEST_F(WindowTest, APasteIntoTheNameComesOnOneLine) {
  FocusControl(C::NameEdit);
  QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\nthree\r"));
  QTest::keyClick(Window().NameField(), Qt::Key_V, Qt::ControlModifier);
  // The pair "\r\n" counts as one break and gives one blank, not two. The single "\n" and the
  // closing "\r" give one each, which is where the blank at the end comes from.
  EXPECT_EQ(Window().NameField()->text(), "one two three ");
  // QLineEdit clears this flag when a program calls setText, so a paste done that way would go
  // unnoticed as a change.
  EXPECT_TRUE(Window().NameField()->isModified());
}

// The context menus' Paste is the field's own: a name's line breaks become
// blanks, and a character the file cannot hold is refused with its box.
TEST_F(WindowTest, TheContextMenusPasteIsTheFieldsOwn) {
  const struct {
    int id;
    QString pasted;
    std::string shown;
    bool refused;
  } rows[] = {
      {C::NameEdit, "a\nb", "a b", false},
      {C::NumberEdit, "1234567", "12345", false},
      {C::TextEdit, "x\u03A9", "", true},
  };
  for (const auto& row : rows) {
    platform_.ClearBoxes();
    if (row.refused) platform_.Answer(platform::IDOK);
    // The field starts with "0", which would take one of the five places; emptied, it can show
    // "12345" of the pasted seven digits.
    Window().NumberField()->setText(QString());
    QGuiApplication::clipboard()->setText(row.pasted);
    QWidget* field = Control(row.id);
    field->setFocus(Qt::OtherFocusReason);
    // A text edit is a scroll area, and its mouse and context menu events go to the viewport, not
    // to the frame around it.
    QWidget* target = row.id == C::TextEdit ? Window().TextField()->viewport() : field;
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &request);
    // The menu is fetched as the active popup, so it must still be open when sendEvent returns. A
    // menu that ran its own event loop would hold the test there.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << row.id;
    QAction* paste = nullptr;
    // Only the beginning of the text is compared, because Qt's standard menus append the shortcut
    // to it.
    for (QAction* item : menu->actions())
      if (item->text().startsWith(QStringLiteral("&Paste"))) paste = item;
    ASSERT_NE(paste, nullptr) << row.id;
    paste->trigger();
    // Triggering the action from code does not close the menu, and one left open would be taken
    // for the next row's popup.
    menu->close();
    const QString shown = row.id == C::NumberEdit ? Window().NumberField()->text()
                          : row.id == C::NameEdit ? Window().NameField()->text()
                                                  : Window().TextField()->Text();
    EXPECT_EQ(shown.toStdString(), row.shown) << row.id;
    EXPECT_EQ(platform_.Boxes().size(), row.refused ? 1u : 0u) << row.id;
  }
}

// A screen reader names each control as a sighted user reads it.
TEST_F(WindowTest, EveryControlHasAnAccessibleName) {
  const struct {
    int id;
    const char* name;
  } rows[] = {
      {C::NumberEdit, "Error Number"}, {C::NameEdit, "Error Name"}, {C::TextEdit, "Error Text"},
      {C::SaveButton, "Save"},         {C::LoadButton, "Load"},     {C::ClearButton, "Clear"},
      {C::NextButton, "Next"},         {C::PrevButton, "Prev"},
  };
  for (const auto& row : rows) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Window().Control(row.id));
    ASSERT_NE(control, nullptr) << row.name;
    EXPECT_EQ(control->text(QAccessible::Name), row.name);
  }
}

TEST_F(WindowTest, EditMenuWorksOnTheFocusedFieldOnly) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Name field with "hello", "ell" selected.
  FocusControl(C::NameEdit);
  Window().NameField()->setText(QStringLiteral("hello"));
  // Position 1 and length 3 select "ell". Cutting leaves "ho" with the caret after the h, so
  // pasting restores "hello" with the caret before the o. The second paste below therefore gives
  // "hell" + "ell" + "o".
  Window().NameField()->setSelection(1, 3);
  Window().MenuItem(MenuId::EditCopy)->trigger();
  EXPECT_EQ(clipboard->text(), "ell");
  Window().MenuItem(MenuId::EditCut)->trigger();
  EXPECT_EQ(Window().NameField()->text(), "ho");
  Window().MenuItem(MenuId::EditPaste)->trigger();
  EXPECT_EQ(Window().NameField()->text(), "hello");

  // The menu bar worked by keyboard takes the focus for a while: the
  // command still goes to the field.
  Window().menuBar()->setFocus(Qt::MenuBarFocusReason);
  Window().MenuItem(MenuId::EditPaste)->trigger();
  EXPECT_EQ(Window().NameField()->text(), "hellello");

  // Number and text fields alike.
  FocusControl(C::NumberEdit);
  Window().NumberField()->selectAll();
  // The cut also replaces "ell" on the clipboard with the number's "0", and that is what the text
  // field receives next.
  Window().MenuItem(MenuId::EditCut)->trigger();
  EXPECT_EQ(Window().NumberField()->text(), "");
  EXPECT_EQ(clipboard->text(), "0");
  FocusControl(C::TextEdit);
  Window().MenuItem(MenuId::EditPaste)->trigger();
  EXPECT_EQ(Window().TextField()->Text(), "0");

  // A button with the focus: nothing happens anywhere.
  FocusControl(C::SaveButton);
  // A fresh text shows all three commands at once: Cut or Copy would replace "zz", and Paste would
  // put it into some field.
  clipboard->setText(QStringLiteral("zz"));
  for (const int id : {MenuId::EditCut, MenuId::EditCopy, MenuId::EditPaste})
    Window().MenuItem(id)->trigger();
  EXPECT_EQ(clipboard->text(), "zz");
  EXPECT_EQ(Window().NameField()->text(), "hellello");
  EXPECT_EQ(Window().NumberField()->text(), "");
  EXPECT_EQ(Window().TextField()->Text(), "0");
}

// There is no earlier field for the command to fall back on here, unlike when the menu bar has
// merely borrowed the focus.
TEST_F(WindowTest, EditMenuDoesNothingBeforeAnyControlHadTheFocus) {
  QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
  Window().MenuItem(MenuId::EditPaste)->trigger();
  EXPECT_EQ(Window().NumberField()->text(), "0");
  EXPECT_FALSE(Window().IsModified());
}

TEST_F(WindowTest, ChangeMarks) {
  const struct {
    int id;
    void (*edit)();
  } rows[] = {
      {C::NumberEdit, [] { Type("1"); }},
      {C::NameEdit, [] { Type("n"); }},
      {C::TextEdit, [] { Type("t"); }},
      {C::NameEdit, [] { Press(Qt::Key_V, Qt::ControlModifier); }},
  };
  QGuiApplication::clipboard()->setText(QStringLiteral("p"));
  for (const auto& row : rows) {
    // Puts the form back to unchanged, so each row has to set the mark through its own field. The
    // last row does it by a paste instead of typing.
    Window().ClearCommand();
    EXPECT_FALSE(Window().IsModified());
    FocusControl(row.id);
    row.edit();
    EXPECT_TRUE(Window().IsModified()) << row.id;
  }
  // Texts set by the program clear the marks.
  Window().ClearCommand();
  EXPECT_FALSE(Window().IsModified());
}

// A paste is an undo step of its own in every field, whatever way it
// comes, and undo and redo put back exactly what stood before: the typing
// before a paste, and all of a paste that had to be cut to the field's
// limit.
TEST_F(WindowTest, APasteIsAnUndoStepOfItsOwn) {
  const struct {
    int id;
    QString typed;
    QString pasted;
    // The part of the paste that fits. After a typed "1", four of the five places are left, so
    // "2345678" shrinks to "2345"; after "pre", 897 of the 900 are left. Such rows type nothing
    // afterwards, because the field is full.
    QString kept;   // of the paste
    QString after;  // typed after it
  } rows[] = {
      {C::NumberEdit, "1", "23", "23", "4"},
      {C::NumberEdit, "1", "2345678", "2345", ""},  // cut at 5
      {C::NameEdit, "pre", "XY", "XY", "z"},
      {C::NameEdit, "pre", "a\nb", "a b", "z"},
      {C::TextEdit, "pre", "XY", "XY", "z"},
      {C::TextEdit, "pre", QString(1000, u'p'), QString(897, u'p'), ""},  // cut at 900
      {C::TextEdit, "pre", "a\r\nb", "a\nb", "z"},
  };
  const auto undo = [] { QTest::keySequence(Focus(), QKeySequence::Undo); };
  const auto redo = [] { QTest::keySequence(Focus(), QKeySequence::Redo); };
  // The unary plus turns each lambda into an ordinary function pointer. Without it the two would
  // have different types and could not stand in one list.
  const auto pastes = {
      +[](EditorWindow&) { Press(Qt::Key_V, Qt::ControlModifier); },
      +[](EditorWindow& window) { window.MenuItem(MenuId::EditPaste)->trigger(); },
  };
  for (const auto& row : rows) {
    for (const auto paste : pastes) {
      // Cut to eight characters so that the paste of a thousand letters does not flood a failure
      // message.
      const std::string what = std::to_string(row.id) + " " + row.pasted.left(8).toStdString();
      Window().NumberField()->setText(QString());
      Window().NameField()->setText(QString());
      Window().TextField()->ShowText(QString());
      const auto shown = [this, &row] {
        const QString text = row.id == C::NumberEdit ? Window().NumberField()->text()
                             : row.id == C::NameEdit ? Window().NameField()->text()
                                                     : Window().TextField()->Text();
        return text.toStdString();
      };
      FocusControl(row.id);
      Type(row.typed);
      QGuiApplication::clipboard()->setText(row.pasted);
      paste(Window());
      const std::string typed = row.typed.toStdString();
      const std::string pasted = typed + row.kept.toStdString();
      const std::string after = row.after.toStdString();
      // Ends the test if the paste itself went wrong, since every undo and redo below counts its
      // steps from this state.
      ASSERT_EQ(shown(), pasted) << what;
      Type(row.after);
      EXPECT_EQ(shown(), pasted + after) << what;
      // Where nothing was typed after the paste there is no such step, and an undo here would
      // already remove the paste.
      if (!row.after.isEmpty()) {
        undo();
        EXPECT_EQ(shown(), pasted) << what << ": the typing after the paste";
      }
      // For "pre", "XY" and "z" the field goes from "preXY" back to "pre" and to empty, then
      // forward to "pre" and "preXY". A paste merged with the typing before it would jump straight
      // to empty.
      undo();
      EXPECT_EQ(shown(), typed) << what << ": the paste";
      undo();
      EXPECT_EQ(shown(), "") << what << ": the typing before";
      redo();
      EXPECT_EQ(shown(), typed) << what;
      redo();
      EXPECT_EQ(shown(), pasted) << what;
    }
  }
  // A refused key leaves the history as it was.
  Window().NumberField()->setText(QString());
  FocusControl(C::NumberEdit);
  Type("12");
  Type("x");
  // One undo removes both digits, as typing in a row is a single step. Had the refused "x" been
  // recorded, this undo would have been spent on it and "12" would remain.
  undo();
  EXPECT_EQ(Window().NumberField()->text(), "");
}

TEST_F(WindowTest, FocusIsRememberedAcrossDeactivation) {
  FocusControl(C::NameEdit);
  QWidget other;
  other.show();
  other.activateWindow();
  // Activation is granted by the window system some time after the request, so both changes are
  // waited for; checking at once could still find the old state.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  EXPECT_EQ(Focus(), Control(C::NameEdit));
}

TEST_F(WindowTest, ExitAsksOnlyAboutAChangedForm) {
  const struct {
    const char* what;
    bool changed;
    // No value means that no question may appear. A 0 is different: the question does appear and
    // ends without a button having been pressed.
    std::optional<int> answer;
    bool closes;
  } rows[] = {
      {"unchanged", false, std::nullopt, true},
      {"changed, Yes keeps the window", true, platform::IDYES, false},
      {"changed, No closes", true, platform::IDNO, true},
      {"changed, no button (quitting) closes", true, 0, true},
  };
  for (const auto& row : rows) {
    // Run again by hand for each row, as the row before may have closed its window.
    SetUp();
    if (row.changed) {
      FocusControl(C::TextEdit);
      Type("draft");
    }
    platform_.ClearBoxes();
    if (row.answer) platform_.Answer(*row.answer);
    // Compared as a difference, so quits recorded by earlier rows do not count. A window that
    // closes adds exactly one, and one that stays adds none.
    const std::size_t quitsBefore = platform_.QuitCodes().size();
    Window().MenuItem(MenuId::FileExit)->trigger();
    EXPECT_EQ(Window().CloseAccepted(), row.closes) << row.what;
    EXPECT_EQ(Window().isVisible(), !row.closes) << row.what;
    EXPECT_EQ(platform_.QuitCodes().size(), quitsBefore + (row.closes ? 1u : 0u)) << row.what;
    if (row.answer) {
      ASSERT_EQ(platform_.Boxes().size(), 1u) << row.what;
      EXPECT_EQ(platform_.Boxes()[0].text, "Do you want to save?");
      EXPECT_EQ(platform_.Boxes()[0].caption, "Current Record has Changed");
      EXPECT_EQ(platform_.Boxes()[0].style, QuestionStyle);
      EXPECT_EQ(platform_.Boxes()[0].owner, &Window());
      EXPECT_EQ(Window().TextField()->Text(), "draft") << "the form is left as it was";
    } else {
      EXPECT_TRUE(platform_.Boxes().empty()) << row.what;
    }
  }
}

TEST_F(WindowTest, TheWindowManagersCloseAsksToo) {
  FocusControl(C::NameEdit);
  Type("x");
  platform_.Answer(platform::IDYES);
  // QWidget::close() returns whether the close was accepted, so a Yes has to come back as false.
  // This is the route of the title bar's button, not of the menu's Exit.
  EXPECT_FALSE(Window().close());
  EXPECT_TRUE(Window().isVisible());
  // Each attempt asks anew and needs an answer of its own. Yes does not remove the change mark,
  // which is why the question comes back.
  platform_.Answer(platform::IDYES);
  EXPECT_FALSE(Window().CanClose()) << "the question comes again";
  EXPECT_TRUE(Window().IsModified());
  EXPECT_EQ(platform_.Boxes().size(), 2u);
}

// Controls and menu commands are numbered separately, so ids may overlap. Each call here hands an
// id to the wrong one of the two entry points, and neither a box nor a call to the chooser may
// result.
TEST_F(WindowTest, NotificationsAndMenuCommandsAreApart) {
  // The number field's id is the menu's Close: as a notification it is
  // nothing, and an unknown menu command is nothing too.
  Window().ControlNotification(C::NumberEdit);
  Window().ControlNotification(MenuId::FileNew);
  Window().MenuCommand(C::SaveButton);
  EXPECT_TRUE(platform_.Boxes().empty());
  EXPECT_TRUE(chooser_->Calls().empty());
}

}  // namespace
