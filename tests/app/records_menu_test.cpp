// The Records menu over the real record manager: the Records window, Find
// and Delete, with their questions, on temporary files.
#include <QAccessible>
#include <QFont>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableView>
#include <QToolButton>
#include <deque>

#include "app/form_ids.h"
#include "app/record_list_window.h"
#include "app/tab_edit.h"
#include "app/text_prompt.h"
#include "recfile/record_manager.h"
#include "recman/btrcall.h"
#include "tests/app/file_records.h"
#include "tests/app/window_fixture.h"
#include "tests/support/run_program.h"

namespace {

using apptest::WindowTest;
namespace C = ControlId;

constexpr unsigned InformationStyle = platform::MB_OK | platform::MB_ICONEXCLAMATION;
constexpr unsigned QuestionStyle = platform::MB_YESNO | platform::MB_ICONQUESTION;

// The answers are held by reference, so a test can go on queueing them in the fixture after the
// window has taken over the prompt. An answer of nullopt stands for a cancelled question. A
// question with no answer queued fails the test and is then treated as cancelled, so the run goes
// on.
class ScriptedPrompt : public TextPrompt {
 public:
  explicit ScriptedPrompt(std::deque<std::optional<QString>>& answers) : answers_(answers) {}
  std::optional<QString> Ask(QWidget*, const QString& caption, const QString& label,
                             const QString& initial) override {
    EXPECT_EQ(caption, "Find");
    EXPECT_EQ(label, "Find what:");
    initials.push_back(initial);
    if (answers_.empty()) {
      ADD_FAILURE() << "unscripted Find question";
      return std::nullopt;
    }
    std::optional<QString> answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::vector<QString> initials;

 private:
  std::deque<std::optional<QString>>& answers_;
};

class RecordsMenu : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    auto prompt = std::make_unique<ScriptedPrompt>(findAnswers_);
    // The raw pointer is taken before the move hands the prompt to the window. It serves only to
    // read the initials later, and is valid as long as the window keeps this prompt.
    prompt_ = prompt.get();
    Window().SetTextPrompt(std::move(prompt));
  }
  void TearDown() override {
    // An answer left over means that a Find never asked its question, which the checks on the form
    // alone could miss.
    EXPECT_TRUE(findAnswers_.empty()) << "scripted Find answers were not used";
    WindowTest::TearDown();
  }

  // A file with records 3, 10, 12 and 400, opened in the window.
  void OpenFileOfRecords() {
    ASSERT_EQ(testsupport::CreateErrorFile(path_), BTR_SUCCESS);
    apptest::InsertRaw(path_, apptest::RecordOf(10, "Disk full", "The disk has no room left."));
    apptest::InsertRaw(path_, apptest::RecordOf(3, "Key not found", "No record has that key."));
    apptest::InsertRaw(path_, apptest::RecordOf(400, "DISQUE PLEIN", "Le disque est plein."));
    apptest::InsertRaw(path_, apptest::RecordOf(12, "\xC9tat", "Caf\xE9 ferm\xE9."));  // État
    chooser_->Answer(path_);
    Window().MenuItem(MenuId::FileOpen)->trigger();
    ASSERT_TRUE(Window().FileOpen());
  }
  RecordListWindow& OpenList() {
    Window().MenuItem(MenuId::RecordsList)->trigger();
    RecordListWindow* list = Window().RecordList();
    EXPECT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    return *list;
  }
  static std::vector<std::int16_t> Rows(const RecordListWindow& list) {
    std::vector<std::int16_t> numbers;
    for (int row = 0; row < list.RowCount(); ++row)
      numbers.push_back(*list.NumberAt(row));
    return numbers;
  }
  void Store(const QString& number, const QString& name) {
    Fill(number, name, QString());
    Click(C::SaveButton);
  }
  void Find(const QString& text) {
    findAnswers_.push_back(text);
    Window().MenuItem(MenuId::RecordsFind)->trigger();
  }
  void ExpectShown(std::int16_t number) {
    EXPECT_FALSE(Window().IsNewRecord());
    EXPECT_EQ(Window().NumberField()->text(), QString::number(number));
  }

  const std::string path_ = dir_.File("BTRIEVE.ERR");
  std::deque<std::optional<QString>> findAnswers_;
  ScriptedPrompt* prompt_ = nullptr;
};

TEST_F(RecordsMenu, EachItemNeedsAnOpenFile) {
  for (const int id : {MenuId::RecordsList, MenuId::RecordsFind, MenuId::RecordsDelete}) {
    // Boxes pile up over a test. Clearing them for each item makes the count 1 and index 0 belong
    // to the item just triggered.
    platform_.ClearBoxes();
    platform_.Answer(platform::IDOK);
    Window().MenuItem(id)->trigger();
    ASSERT_EQ(platform_.Boxes().size(), 1u) << id;
    EXPECT_EQ(platform_.Boxes()[0].text, "Please open a file first.");
    EXPECT_EQ(platform_.Boxes()[0].caption, "Information");
    EXPECT_EQ(platform_.Boxes()[0].style, InformationStyle);
  }
  EXPECT_EQ(Window().RecordList(), nullptr);
}

TEST_F(RecordsMenu, TheListShowsEveryRecordAndItsFilterNarrowsIt) {
  OpenFileOfRecords();
  RecordListWindow& list = OpenList();
  EXPECT_EQ(list.windowTitle(), "Records");
  EXPECT_EQ(Rows(list), (std::vector<std::int16_t>{3, 10, 12, 400}));
  // Row 1 is the second record by number, 10, and column 1 holds its name.
  EXPECT_EQ(list.Table()->model()->index(1, 1).data().toString(), "Disk full");

  // The filters run one after another on the same list, so each must also undo the one before: the
  // last, empty filter has to bring back all four rows after two filters that left none. "1" keeps
  // 10 and 12 because the digit stands in both numbers, while 3 and 400 lack it.
  const struct {
    const char* filter;
    std::vector<std::int16_t> rows;
  } filters[] = {
      {"disk", {10}},           // a word of the name, in any case
      {"disque plein", {400}},  // every word must stand
      {"room", {10}},           // a word of the text
      {"etat", {12}},           // accents do not count
      {"CAFE", {12}},           // nor case, in the text either
      {"40", {400}},            // the number's digits
      {"1", {10, 12}},         {"nothing", {}}, {"\xCE\xA9", {}},  // Omega: no file holds it
      {"", {3, 10, 12, 400}},
  };
  for (const auto& row : filters) {
    list.FilterField()->setText(QString::fromUtf8(row.filter));
    EXPECT_EQ(Rows(list), row.rows) << row.filter;
  }
  // Escape is sent to the filter field, yet it must close the whole window. The list is only
  // hidden, so the reference still holds for the check.
  QTest::keyClick(list.FilterField(), Qt::Key_Escape);
  EXPECT_FALSE(list.isVisible());
}

TEST_F(RecordsMenu, EnterOnARowLoadsItAfterTheSaveQuestion) {
  OpenFileOfRecords();
  RecordListWindow& list = OpenList();
  list.FilterField()->setFocus();
  // The focus stays in the filter field while Down moves the table's current row from 3 to 10 and
  // Return loads it.
  QTest::keyClick(list.FilterField(), Qt::Key_Down);  // the second row: 10
  QTest::keyClick(list.FilterField(), Qt::Key_Return);
  ExpectShown(10);
  EXPECT_EQ(Window().NameField()->text(), "Disk full");
  EXPECT_TRUE(platform_.Boxes().empty());

  // A changed form asks first: Yes stays, No loads.
  Window().NameField()->setFocus();
  // Type sends its keys to whatever widget has the focus, hence the setFocus before it. The added
  // letter makes the form count as changed.
  Type("x");
  list.Table()->setFocus();
  list.Table()->setCurrentIndex(list.Table()->model()->index(0, 0));
  platform_.Answer(platform::IDYES);
  QTest::keyClick(list.Table(), Qt::Key_Return);
  ExpectShown(10);
  EXPECT_EQ(Window().NameField()->text(), "Disk fullx");
  // The first row is still current after the Yes, so the same key asks again and only the answer
  // differs.
  platform_.Answer(platform::IDNO);
  QTest::keyClick(list.Table(), Qt::Key_Return);
  ExpectShown(3);
  ASSERT_EQ(platform_.Boxes().size(), 2u);
  EXPECT_EQ(platform_.Boxes()[1].text, "Do you want to save?");
}

TEST_F(RecordsMenu, TheListFollowsSavesDeletesAndOtherPrograms) {
  OpenFileOfRecords();
  RecordListWindow& list = OpenList();
  // The list is already open and nothing touches it here: the save alone must put 7 between 3 and
  // 10.
  Store("7", "Seven");
  EXPECT_EQ(Rows(list), (std::vector<std::int16_t>{3, 7, 10, 12, 400}));

  // Another program adds a record; activating the window shows it.
  const testsupport::ProgramResult added = testsupport::RunProgram(
      {testsupport::BuiltProgram("errfile"), "set", path_, "99", "--name", "Added"});
  ASSERT_EQ(added.exitStatus, 0) << added.err;
  // Later than the activation that came with the showing; the offscreen
  // platform moves no activation between windows by itself.
  QTest::qWait(600);
  // The editor is made active first because setActiveWindow does nothing for a window that is
  // active already. Only a real change to the list makes it look at the file again.
  QApplication::setActiveWindow(&Window());
  QApplication::setActiveWindow(&list);
  ASSERT_EQ(QApplication::activeWindow(), &list);
  EXPECT_EQ(Rows(list), (std::vector<std::int16_t>{3, 7, 10, 12, 99, 400}));

  Window().NumberField()->setText(QStringLiteral("7"));
  Click(C::LoadButton);
  platform_.Answer(platform::IDYES);
  Window().MenuItem(MenuId::RecordsDelete)->trigger();
  EXPECT_EQ(Rows(list), (std::vector<std::int16_t>{3, 10, 12, 99, 400}));
}

// The search goes by number in a circle. From 10, "disque" passes 12 and stops at 400. From 400,
// "dis" starts over, passes 3 and stops at 10, and the same word then goes on to 400.
TEST_F(RecordsMenu, FindGoesOnAfterTheRecordShownAndWrapsOnce) {
  OpenFileOfRecords();
  Find(QStringLiteral("DISK"));  // a new form: from the start
  ExpectShown(10);
  Find(QStringLiteral("disque"));  // "disque" is 400's
  ExpectShown(400);
  Find(QStringLiteral("dis"));  // after 400: round to 10
  ExpectShown(10);
  Find(QStringLiteral("dis"));
  ExpectShown(400);
  Find(QStringLiteral("caf\u00C9"));  // accents and case do not count
  ExpectShown(12);
  EXPECT_EQ(prompt_->initials.back(), "dis");

  platform_.Answer(platform::IDOK);
  Find(QStringLiteral("nowhere"));
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].text, "Not found");
  EXPECT_EQ(platform_.Boxes()[0].caption, "Information");
  // A search without a hit ends after one round and leaves the form on the record it showed.
  ExpectShown(12);

  // Cancelled: nothing happens.
  findAnswers_.push_back(std::nullopt);
  Window().MenuItem(MenuId::RecordsFind)->trigger();
  ExpectShown(12);
}

TEST_F(RecordsMenu, DeleteAsksAboutTheRecordShown) {
  OpenFileOfRecords();
  // A new form has no record to delete.
  platform_.Answer(platform::IDOK);
  Window().MenuItem(MenuId::RecordsDelete)->trigger();
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].text, "Please load the record to delete first.");
  EXPECT_EQ(platform_.Boxes()[0].caption, "Information");

  Window().NumberField()->setText(QStringLiteral("12"));
  Click(C::LoadButton);
  // The question names the record shown, whatever the number field says now.
  Window().NumberField()->setText(QStringLiteral("3"));
  platform_.Answer(platform::IDNO);
  Window().MenuItem(MenuId::RecordsDelete)->trigger();
  // The box of the refused delete is still in the list, so this question is the second, at index
  // 1.
  ASSERT_EQ(platform_.Boxes().size(), 2u);
  EXPECT_EQ(platform_.Boxes()[1].text, "Do you want to delete record 12?");
  EXPECT_EQ(platform_.Boxes()[1].caption, "Delete Record");
  EXPECT_EQ(platform_.Boxes()[1].style, QuestionStyle);
  EXPECT_EQ(apptest::ReadRecords(path_).size(), 4u);

  platform_.Answer(platform::IDYES);
  Window().MenuItem(MenuId::RecordsDelete)->trigger();
  std::vector<std::int16_t> left;
  // Reads the file itself and not the window. A record begins with its number, low byte first:
  // 0x90 0x01 gives 0x90 | 0x01 << 8 = 400.
  for (const apptest::RecordBytes& record : apptest::ReadRecords(path_))
    left.push_back(static_cast<std::int16_t>(record[0] | record[1] << 8));
  EXPECT_EQ(left, (std::vector<std::int16_t>{3, 10, 400}));
  // The form is reset as after a Save.
  EXPECT_TRUE(Window().IsNewRecord());
  EXPECT_EQ(Window().NumberField()->text(), "0");
  // The 0 is selected so that the next number typed replaces it.
  EXPECT_EQ(Window().NumberField()->selectedText(), "0");
}

// After File > Close and Open the form still shows the record it showed,
// but from a file open no more: Delete asks about no record that the file
// opened now may not hold.
TEST_F(RecordsMenu, DeleteActsOnlyOnARecordLoadedFromTheOpenFile) {
  OpenFileOfRecords();
  Window().NumberField()->setText(QStringLiteral("12"));
  Click(C::LoadButton);
  const std::string other = dir_.File("OTHER.ERR");
  ASSERT_EQ(testsupport::CreateErrorFile(other), 0);
  apptest::InsertRaw(other, apptest::RecordOf(12, "Other", ""));
  for (const std::string& reopened : {other, path_}) {
    Window().MenuItem(MenuId::FileClose)->trigger();
    chooser_->Answer(reopened);
    Window().MenuItem(MenuId::FileOpen)->trigger();
    ASSERT_TRUE(Window().FileOpen());
    EXPECT_EQ(Window().NumberField()->text(), "12") << "the form stays";
    platform_.ClearBoxes();
    platform_.Answer(platform::IDOK);
    Window().MenuItem(MenuId::RecordsDelete)->trigger();
    ASSERT_EQ(platform_.Boxes().size(), 1u) << reopened;
    EXPECT_EQ(platform_.Boxes()[0].text, "Please load the record to delete first.");
  }
  EXPECT_EQ(apptest::ReadRecords(path_).size(), 4u);
  EXPECT_EQ(apptest::ReadRecords(other).size(), 1u);
  // Loaded again, it is the open file's.
  Click(C::LoadButton);
  platform_.ClearBoxes();
  platform_.Answer(platform::IDYES);
  Window().MenuItem(MenuId::RecordsDelete)->trigger();
  ASSERT_EQ(platform_.Boxes().size(), 1u);
  EXPECT_EQ(platform_.Boxes()[0].text, "Do you want to delete record 12?");
  EXPECT_EQ(apptest::ReadRecords(path_).size(), 3u);
}

// Shown for another file the window starts with an empty filter; hidden or
// closed it holds no rows.
TEST_F(RecordsMenu, TheListStartsAfreshForAnotherFileAndHiddenHoldsNoRows) {
  OpenFileOfRecords();
  RecordListWindow* list = &OpenList();
  list->FilterField()->setText(QStringLiteral("disk"));
  EXPECT_EQ(Rows(*list), std::vector<std::int16_t>{10});
  QTest::keyClick(list->FilterField(), Qt::Key_Escape);
  EXPECT_EQ(list->RowCount(), 0) << "hidden";
  // The same file again: the filter stays.
  list = &OpenList();
  EXPECT_EQ(list->FilterField()->text(), "disk");
  EXPECT_EQ(Rows(*list), std::vector<std::int16_t>{10});

  const std::string other = dir_.File("OTHER.ERR");
  ASSERT_EQ(testsupport::CreateErrorFile(other), 0);
  apptest::InsertRaw(other, apptest::RecordOf(5, "Five", ""));
  apptest::InsertRaw(other, apptest::RecordOf(6, "Six", ""));
  Window().MenuItem(MenuId::FileClose)->trigger();
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(list->RowCount(), 0) << "closed with the file";
  chooser_->Answer(other);
  Window().MenuItem(MenuId::FileOpen)->trigger();
  list = &OpenList();
  EXPECT_EQ(list->FilterField()->text(), "");
  EXPECT_EQ(Rows(*list), (std::vector<std::int16_t>{5, 6}));
}

// For a screen reader it is a window, and each of its controls has a name.
TEST_F(RecordsMenu, TheListIsAWindowWithEveryControlNamed) {
  OpenFileOfRecords();
  RecordListWindow& list = OpenList();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&list);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "Records");
  const QList<QToolButton*> buttons = list.FilterField()->findChildren<QToolButton*>();
  ASSERT_FALSE(buttons.isEmpty()) << "the filter's clear button";
  for (QToolButton* button : buttons) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(QAccessible::Name), "Clear the filter");
  }
}

// The row of the record the form shows is marked, and follows the form.
TEST_F(RecordsMenu, TheListMarksTheRecordTheFormShows) {
  OpenFileOfRecords();
  RecordListWindow& list = OpenList();
  const auto marked = [&list] {
    std::vector<std::int16_t> rows;
    for (int row = 0; row < list.RowCount(); ++row) {
      const QModelIndex index = list.Table()->model()->index(row, 0);
      if (index.data(Qt::FontRole).value<QFont>().bold()) rows.push_back(*list.NumberAt(row));
    }
    return rows;
  };
  EXPECT_TRUE(marked().empty());
  Window().NumberField()->setText(QStringLiteral("10"));
  Click(C::LoadButton);
  EXPECT_EQ(marked(), std::vector<std::int16_t>{10});
  Click(C::NextButton);
  EXPECT_EQ(marked(), std::vector<std::int16_t>{12});
  QTest::keyClick(list.FilterField(), Qt::Key_Escape);
  OpenList();
  EXPECT_EQ(marked(), std::vector<std::int16_t>{12});
  Click(C::ClearButton);
  EXPECT_TRUE(marked().empty());
}

// The reads that step through a file, as the record manager is asked for
// them while a scope lives: what a reading of the whole list costs.
class CountedSteps {
 public:
  CountedSteps() { steps = 0; }
  static inline int steps = 0;

 private:
  static std::int16_t Counted(std::uint16_t operation, void* block, void* data,
                              std::uint16_t* length, void* key, std::uint8_t keyLength,
                              std::int8_t keyNumber) {
    if (operation == BTR_OP_GET_NEXT || operation == BTR_OP_GET_FIRST ||
        operation == BTR_OP_GET_GREATER)
      ++steps;
    return BTRCALL(operation, block, data, length, key, keyLength, keyNumber);
  }
  ScopedRecordManager scope_{&Counted};
};

// A Save or a Delete with the window open changes the one row it wrote, as
// the filter shows it, and reads no other record.
TEST_F(RecordsMenu, ASaveOrADeleteChangesItsRowAndReadsNoOtherRecord) {
  OpenFileOfRecords();
  RecordListWindow& list = OpenList();
  const CountedSteps counted;
  Store("7", "Seven");
  EXPECT_EQ(Rows(list), (std::vector<std::int16_t>{3, 7, 10, 12, 400}));
  platform_.Answer(platform::IDYES);  // over 10
  Store("10", "Disk overflow");
  EXPECT_EQ(list.Table()->model()->index(2, 1).data().toString(), "Disk overflow");

  list.FilterField()->setText(QStringLiteral("disk"));
  EXPECT_EQ(Rows(list), std::vector<std::int16_t>{10});
  Store("8", "Disk again");  // comes in, as the filter takes it
  EXPECT_EQ(Rows(list), (std::vector<std::int16_t>{8, 10}));
  platform_.Answer(platform::IDYES);
  Store("10", "Full");  // goes, as it no longer does
  EXPECT_EQ(Rows(list), std::vector<std::int16_t>{8});
  list.FilterField()->clear();
  Window().NumberField()->setText(QStringLiteral("12"));
  Click(C::LoadButton);
  platform_.Answer(platform::IDYES);
  Window().MenuItem(MenuId::RecordsDelete)->trigger();
  EXPECT_EQ(Rows(list), (std::vector<std::int16_t>{3, 7, 8, 10, 400}));
  EXPECT_EQ(CountedSteps::steps, 0);
  EXPECT_EQ(platform_.Boxes().size(), 3u) << "two overwrite questions and the delete's";
}

// Activated again, the window reads the file again only when someone has
// committed a change to it since it read it.
TEST_F(RecordsMenu, ActivatedTheListReadsAgainOnlyAfterAnotherProgramsChange) {
  OpenFileOfRecords();
  RecordListWindow& list = OpenList();
  Store("7", "Seven");
  const auto activate = [&] {
    // Later than the activation that came with the showing.
    QTest::qWait(600);
    QApplication::setActiveWindow(&Window());
    QApplication::setActiveWindow(&list);
    ASSERT_EQ(QApplication::activeWindow(), &list);
    while (Window().ListBeingRead())
      QApplication::processEvents();
  };
  {
    const CountedSteps counted;
    activate();
    EXPECT_EQ(CountedSteps::steps, 0) << "nothing changed but the window's own save";
  }
  const testsupport::ProgramResult added = testsupport::RunProgram(
      {testsupport::BuiltProgram("errfile"), "set", path_, "99", "--name", "Added"});
  ASSERT_EQ(added.exitStatus, 0) << added.err;
  {
    const CountedSteps counted;
    activate();
    EXPECT_GT(CountedSteps::steps, 0);
  }
  EXPECT_EQ(Rows(list), (std::vector<std::int16_t>{3, 7, 10, 12, 99, 400}));
  const CountedSteps counted;
  activate();
  EXPECT_EQ(CountedSteps::steps, 0);
}

// A long file shows its first rows at once and the rest as they are read;
// what the form saves meanwhile is shown once, where it belongs.
TEST_F(RecordsMenu, TheListShowsItsFirstRowsAtOnceAndTheRestAsTheyCome) {
  ASSERT_EQ(testsupport::CreateErrorFile(path_), BTR_SUCCESS);
  {
    testsupport::EngineFile file;
    ASSERT_EQ(file.Open(path_), BTR_SUCCESS);
    ASSERT_EQ(testsupport::EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION), BTR_SUCCESS);
    for (std::int16_t n = 0; n < 6000; n += 2)
      ASSERT_EQ(file.Insert(n, "Record " + std::to_string(n)), BTR_SUCCESS);
    ASSERT_EQ(testsupport::EngineFile::TransactionCall(BTR_OP_END_TRANSACTION), BTR_SUCCESS);
  }
  chooser_->Answer(path_);
  Window().MenuItem(MenuId::FileOpen)->trigger();
  ASSERT_TRUE(Window().FileOpen());
  RecordListWindow& list = OpenList();
  ASSERT_TRUE(Window().ListBeingRead());
  const int first = list.RowCount();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 3000);
  Store("1", "Read already");
  Store("5999", "Not read yet");
  while (Window().ListBeingRead())
    QApplication::processEvents();
  std::vector<std::int16_t> expected;
  for (std::int16_t n = 0; n < 6000; n += 2) {
    expected.push_back(n);
    if (n == 0) expected.push_back(1);
  }
  expected.push_back(5999);
  EXPECT_EQ(Rows(list), expected);
}

}  // namespace
