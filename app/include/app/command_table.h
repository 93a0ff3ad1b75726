// CommandTable: a window's commands as one table. Each row is a menu item or
// a push button with its text, its id, when it is enabled and the member
// function it runs; the menus and the buttons are built from the rows, and a
// command arriving by id is looked up in them. A new command is one row.
//
// Menu commands and button notifications are looked up apart: one id may
// name a menu item and a control at once and the two never meet.
//
// Ownership: the items and buttons belong to the menu bar and the form they
// are built on (Qt parenting); the table keeps pointers to them for lookup.
// The rows and the owner must outlive the table. The items and buttons call
// into the table, so it must stay while any of them can still fire.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRect>
#include <map>
#include <span>
#include <utility>

enum class CommandSource { Menu, Button };

template <class Owner>
struct CommandRow {
  CommandSource source;
  int id;
  // Menu rows: the pop-up's title. Pop-ups stand in the order of their first
  // row, items in the order of their rows.
  const char* menu;
  const char* text;
  void (Owner::*handler)();
  // Null: always enabled.
  bool (Owner::*enabled)() const = nullptr;
  // Menu rows: a separator above the item.
  bool separatorAbove = false;
  // Button rows: the place on the form.
  QRect place = {};
};

// The row that a command of that source and id runs; null when none does.
template <class Owner>
const CommandRow<Owner>* FindCommandRow(std::span<const CommandRow<Owner>> rows,
                                        CommandSource source, int id) {
  for (const CommandRow<Owner>& row : rows)
    if (row.source == source && row.id == id) return &row;
  return nullptr;
}

template <class Owner>
class CommandTable {
 public:
  using Row = CommandRow<Owner>;

  CommandTable(Owner& owner, std::span<const Row> rows) : owner_(owner), rows_(rows) {}
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  // Adds the pop-ups and their items to bar. An item's enabled state is
  // refreshed each time its pop-up opens.
  void BuildMenus(QMenuBar* bar) {
    std::map<QString, QMenu*> popups;
    for (const Row& row : rows_) {
      if (row.source != CommandSource::Menu) continue;
      const QString title = QString::fromLatin1(row.menu);
      QMenu*& popup = popups[title];
      if (popup == nullptr) {
        popup = bar->addMenu(title);
        QObject::connect(popup, &QMenu::aboutToShow, popup, [this] { UpdateEnabled(); });
      }
      if (row.separatorAbove) popup->addSeparator();
      QAction* action = popup->addAction(QString::fromLatin1(row.text));
      action->setData(row.id);
      const int id = row.id;
      QObject::connect(action, &QAction::triggered, action,
                       [this, id] { Dispatch(CommandSource::Menu, id); });
      items_[id] = action;
    }
    UpdateEnabled();
  }

  // Makes the buttons on form, in the order of their rows, which is their
  // place in the Tab order. make(text, parent) answers a new button.
  template <class MakeButton>
  void BuildButtons(QWidget* form, MakeButton make) {
    for (const Row& row : rows_) {
      if (row.source != CommandSource::Button) continue;
      QPushButton* button = make(QString::fromLatin1(row.text), form);
      button->setGeometry(row.place);
      const int id = row.id;
      QObject::connect(button, &QPushButton::clicked, button,
                       [this, id] { Dispatch(CommandSource::Button, id); });
      buttons_[id] = button;
    }
    UpdateEnabled();
  }

  // Runs the handler of the row for that source and id when the row is
  // enabled, then brings every item and button up to date, since a command
  // may change what the rows' conditions read. Answers whether it ran.
  bool Dispatch(CommandSource source, int id) {
    const Row* row = FindCommandRow(rows_, source, id);
    if (row == nullptr || !IsEnabled(*row)) return false;
    (owner_.*row->handler)();
    UpdateEnabled();
    return true;
  }

  // Sets every built item and button enabled as its row says.
  void UpdateEnabled() {
    for (const Row& row : rows_) {
      if (row.source == CommandSource::Menu) {
        if (QAction* action = MenuItem(row.id)) action->setEnabled(IsEnabled(row));
      } else if (QPushButton* button = Button(row.id)) {
        button->setEnabled(IsEnabled(row));
      }
    }
  }

  // The built item or button with that id; null when there is none.
  QAction* MenuItem(int id) const { return Find(items_, id); }
  QPushButton* Button(int id) const { return Find(buttons_, id); }

 private:
  bool IsEnabled(const Row& row) const {
    return row.enabled == nullptr || (std::as_const(owner_).*row.enabled)();
  }
  template <class Widget>
  static Widget* Find(const std::map<int, Widget*>& built, int id) {
    const auto found = built.find(id);
    return found != built.end() ? found->second : nullptr;
  }

  Owner& owner_;
  std::span<const Row> rows_;
  std::map<int, QAction*> items_;
  std::map<int, QPushButton*> buttons_;
};
