// The command table over a small table of its own: the menus and buttons it
// builds, which handler each item, button and id reaches, and conditions.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <vector>

#include "app/command_table.h"

namespace {

// Each handler notes itself, so that a test sees which row ran.
class Recorder {
 public:
  using Handler = void (Recorder::*)();

  void One() { ran.push_back(&Recorder::One); }
  void Close() { ran.push_back(&Recorder::Close); }
  void Two() { ran.push_back(&Recorder::Two); }
  void Three() { ran.push_back(&Recorder::Three); }
  void Field() { ran.push_back(&Recorder::Field); }
  void Five() { ran.push_back(&Recorder::Five); }
  // Makes the rows that wait for it ready.
  void Prepare() {
    ran.push_back(&Recorder::Prepare);
    ready = true;
  }
  // The condition that the rows Two and Five name in their enabled field.
  bool Ready() const { return ready; }

  // Handlers in the order they ran. Comparing the whole vector catches a wrong handler, a missing
  // call and a second call alike.
  std::vector<Handler> ran;
  // True from the start, so that every row can run unless a test clears it.
  bool ready = true;
};

using Row = CommandRow<Recorder>;
constexpr CommandSource Menu = CommandSource::Menu;
constexpr CommandSource Button = CommandSource::Button;

// Id 101 names an item and a button at once; "&A" is taken up again after
// "&B"; Two and Five wait for Prepare.
constexpr Row Rows[] = {
    {.source = Menu, .id = 1, .menu = "&A", .text = "&One", .handler = &Recorder::One},
    {.source = Menu,
     .id = 101,
     .menu = "&A",
     .text = "&Close\tCtrl+W",
     .handler = &Recorder::Close,
     .separatorAbove = true},
    {.source = Menu,
     .id = 2,
     .menu = "&B",
     .text = "&Two",
     .handler = &Recorder::Two,
     .enabled = &Recorder::Ready},
    {.source = Menu, .id = 4, .menu = "&B", .text = "&Prepare", .handler = &Recorder::Prepare},
    {.source = Menu, .id = 3, .menu = "&A", .text = "&Three", .handler = &Recorder::Three},
    {.source = Button,
     .id = 101,
     .menu = nullptr,
     .text = "Field",
     .handler = &Recorder::Field,
     .place = {10, 20, 30, 40}},
    {.source = Button,
     .id = 5,
     .menu = nullptr,
     .text = "Five",
     .handler = &Recorder::Five,
     .enabled = &Recorder::Ready,
     .place = {50, 20, 30, 40}},
};

// Builds a menu bar and a form from Rows for each test. The members are destroyed in reverse
// order, so the table goes before the form and the bar, and the recorder its handlers run on goes
// last.
class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(); }

  void Build() {
    // A test may build again. The old table goes first, while the bar and the form it was built on
    // still exist; on the first build there is none and this does nothing.
    table_.reset();
    bar_ = std::make_unique<QMenuBar>();
    form_ = std::make_unique<QWidget>();
    table_ = std::make_unique<CommandTable<Recorder>>(recorder_, Rows);
    table_->BuildMenus(bar_.get());
    table_->BuildButtons(form_.get(), [](const QString& text, QWidget* parent) {
      return new QPushButton(text, parent);
    });
  }

  // Fires the row's item or button as a user would.
  void Fire(const Row& row) {
    if (row.source == Menu) {
      table_->MenuItem(row.id)->trigger();
    } else {
      form_->show();
      QTest::mouseClick(table_->Button(row.id), Qt::LeftButton);
    }
  }

  // The index counts the pop-ups on the bar from 0: 0 is "&A" and 1 is "&B".
  QMenu* Popup(int index) const { return bar_->actions().at(index)->menu(); }

  Recorder recorder_;
  std::unique_ptr<QMenuBar> bar_;
  std::unique_ptr<QWidget> form_;
  std::unique_ptr<CommandTable<Recorder>> table_;
};

TEST_F(CommandTableTest, MenusAndButtonsFollowTheRows) {
  const QList<QAction*> popups = bar_->actions();
  ASSERT_EQ(popups.size(), 2);
  EXPECT_EQ(popups[0]->text(), "&A");
  EXPECT_EQ(popups[1]->text(), "&B");

  // The ids expected in each pop-up, top to bottom. Row 101 asks for a separator above it, hence
  // the 0 between 1 and 101. Row 3 stands after the "&B" rows in the table but must join the first
  // pop-up, not open a third.
  const struct {
    int popup;
    std::vector<int> ids;  // 0: a separator
  } menus[] = {{0, {1, 0, 101, 3}}, {1, {2, 4}}};
  for (const auto& menu : menus) {
    const QList<QAction*> items = Popup(menu.popup)->actions();
    // An assertion that ends the test, as the loop below indexes the items by the expected ids.
    ASSERT_EQ(static_cast<std::size_t>(items.size()), menu.ids.size()) << menu.popup;
    for (std::size_t i = 0; i < menu.ids.size(); ++i) {
      const int id = menu.ids[i];
      QAction* item = items.at(static_cast<qsizetype>(i));
      EXPECT_EQ(item->isSeparator(), id == 0) << menu.popup << " item " << i;
      if (id == 0) continue;
      EXPECT_EQ(item, table_->MenuItem(id));
      EXPECT_EQ(item->data().toInt(), id);
      EXPECT_EQ(item->text(), FindCommandRow<Recorder>(Rows, Menu, id)->text);
      // The text behind a tab binds no key.
      EXPECT_TRUE(item->shortcut().isEmpty()) << id;
    }
  }

  // In row order, which is the Tab order.
  const QList<QPushButton*> buttons = form_->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(buttons[0], table_->Button(101));
  EXPECT_EQ(buttons[1], table_->Button(5));
  EXPECT_EQ(buttons[0]->text(), "Field");
  EXPECT_EQ(buttons[0]->geometry(), QRect(10, 20, 30, 40));
  EXPECT_EQ(buttons[1]->geometry(), QRect(50, 20, 30, 40));
  // Id 5 belongs to a button only and id 1 to an item only, so asking for the other kind gives
  // null.
  EXPECT_EQ(table_->MenuItem(5), nullptr);
  EXPECT_EQ(table_->Button(1), nullptr);
}

// Takes each row two ways, through its widget and through Dispatch, and expects its handler
// exactly once each time. The recorder is ready throughout, so the rows with a condition run too.
TEST_F(CommandTableTest, EachItemAndButtonRunsItsOwnRow) {
  for (const Row& row : Rows) {
    recorder_.ran.clear();
    Fire(row);
    EXPECT_EQ(recorder_.ran, std::vector<Recorder::Handler>{row.handler}) << row.text;

    recorder_.ran.clear();
    EXPECT_TRUE(table_->Dispatch(row.source, row.id)) << row.text;
    EXPECT_EQ(recorder_.ran, std::vector<Recorder::Handler>{row.handler}) << row.text;
  }
}

// Id 101 tells the sources apart: from the menu it must run Close, from a button Field. The cases
// with an empty list are ids without a row for that source.
TEST_F(CommandTableTest, AnIdReachesOnlyTheRowsOfItsSource) {
  const struct {
    CommandSource source;
    int id;
    std::vector<Recorder::Handler> ran;
  } cases[] = {
      {Menu, 101, {&Recorder::Close}},
      {Button, 101, {&Recorder::Field}},
      {Button, 1, {}},
      {Menu, 5, {}},
      {Menu, 999, {}},
      {Button, 0, {}},
  };
  for (const auto& c : cases) {
    recorder_.ran.clear();
    // Dispatch must return true just when a handler is expected to run, so the empty lists stand
    // for false.
    EXPECT_EQ(table_->Dispatch(c.source, c.id), !c.ran.empty()) << c.id;
    EXPECT_EQ(recorder_.ran, c.ran) << c.id;
  }
}

TEST_F(CommandTableTest, ARowRunsOnlyWhileItsConditionHolds) {
  // Cleared before the rebuild, so that the items and buttons are made while the condition fails
  // and must start out disabled.
  recorder_.ready = false;
  Build();
  EXPECT_FALSE(table_->MenuItem(2)->isEnabled());
  EXPECT_FALSE(table_->Button(5)->isEnabled());
  EXPECT_TRUE(table_->MenuItem(1)->isEnabled());
  EXPECT_FALSE(table_->Dispatch(Menu, 2));
  EXPECT_FALSE(table_->Dispatch(Button, 5));
  // Triggering a disabled item does nothing, so after this and the two refused dispatches no
  // handler has run.
  table_->MenuItem(2)->trigger();
  EXPECT_TRUE(recorder_.ran.empty());

  // A command that readies them shows them ready at once.
  table_->MenuItem(4)->trigger();
  // Prepare has set the flag, and no pop-up was opened in between: running a command must itself
  // refresh the item and the button.
  EXPECT_TRUE(table_->MenuItem(2)->isEnabled());
  EXPECT_TRUE(table_->Button(5)->isEnabled());
  EXPECT_TRUE(table_->Dispatch(Menu, 2));

  // A change elsewhere shows when the pop-up opens.
  recorder_.ready = false;
  // The flag was changed behind the table's back, so the item still shows its old state until
  // something refreshes it.
  EXPECT_TRUE(table_->MenuItem(2)->isEnabled());
  // Emitting the signal stands in for opening the pop-up. It belongs to "&B", yet button 5 on the
  // form must be refreshed along with item 2.
  emit Popup(1)->aboutToShow();
  EXPECT_FALSE(table_->MenuItem(2)->isEnabled());
  EXPECT_FALSE(table_->Button(5)->isEnabled());
}

}  // namespace
