#include "app/editor_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTextDocument>

#include "app/editor_reporter.h"
#include "app/findings_window.h"
#include "app/form_ids.h"
#include "app/line_field.h"
#include "app/name_edit.h"
#include "app/number_edit.h"
#include "app/record_list_window.h"

#include "app/tab_edit.h"
#include "errorfile/error_record.h"
#include "file_characters.h"
#include "form_button.h"
#include "platform/platform.h"
#include "recfile/record_file.h"
#include "record_list_reading.h"
#include "record_rows.h"
#include "status/status_handler.h"

namespace {

struct Place {
  int x, y, width, height;
};

QLabel* MakeLabel(QWidget* parent, const char* text, QWidget* field, Place place) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Plain text: no mnemonic, no markup.
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(place.x, place.y, place.width, place.height);
  // A screen reader names the field by its label, without the colon.
  label->setBuddy(field);
  field->setAccessibleName(QString::fromLatin1(text).remove(u':').trimmed());
  return label;
}

}  // namespace

EditorWindow::EditorWindow(const QString& caption, std::unique_ptr<FileChooser> chooser)
    : QMainWindow(nullptr), chooser_(std::move(chooser)) {
  setWindowTitle(caption);
  BuildMenu();
  move(10, 10);
  resize(655, 470);
  BuildForm();

  reporter_ = std::make_unique<EditorReporter>(this);
  handler_ = std::make_unique<StatusHandler>(reporter_.get());
  // Reading past either end of the file is reported too.
  handler_->AddStatuses(StatusSet{BTR_END_OF_FILE});
  scanHandler_ = std::make_unique<StatusHandler>(reporter_.get());
  prompt_ = MakeDialogTextPrompt();
  recordBuffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(ErrorRecordLength);

  focusTracking_ = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget* /*old*/, QWidget* now) { TrackFocus(now); });
  // No control has the focus at start; a main window would give it to the
  // first one on activation.
  setFocus(Qt::OtherFocusReason);
}

EditorWindow::~EditorWindow() {
  // The base's destruction moves the focus, when this part is gone.
  disconnect(focusTracking_);
  // Its file and the handler it reads through go next.
  listReading_.reset();
  DiscardFile();
  list_.reset();
  checkWindow_.reset();
  importProblems_.reset();
  reporter_.reset();
  scanHandler_.reset();
  handler_.reset();
  recordBuffer_.reset();
}

void EditorWindow::BuildMenu() {
  commands_ = std::make_unique<CommandTable<EditorWindow>>(*this, Commands());
  // Inside the window on every desktop, where the keyboard reaches it.
  menuBar()->setNativeMenuBar(false);
  commands_->BuildMenus(menuBar());
}

void EditorWindow::BuildForm() {
  auto* form = new QWidget(this);
  form->setFocusPolicy(Qt::NoFocus);
  setCentralWidget(form);

  // Creation order is the Tab order.
  numberEdit_ = new NumberEdit(form);
  numberEdit_->setText(QStringLiteral("0"));
  numberEdit_->setGeometry(120, 10, 70, 24);

  nameEdit_ = new NameEdit(form);
  nameEdit_->setGeometry(120, 50, 500, 24);

  textEdit_ = new TabEdit(form);
  textEdit_->setGeometry(120, 90, 500, 240);
  textEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  textEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  // A refused paste is told; the field stays as it was.
  const auto tellRefusal = [this](char32_t character) {
    ShowInformation(RefusedCharacterMessage(character).toStdString());
  };
  connect(nameEdit_, &NameEdit::Refused, this, tellRefusal);
  connect(textEdit_, &TabEdit::Refused, this, tellRefusal);

  controls_[ControlId::NumberEdit] = numberEdit_;
  controls_[ControlId::NameEdit] = nameEdit_;
  controls_[ControlId::TextEdit] = textEdit_;

  commands_->BuildButtons(form, [](const QString& text, QWidget* parent) -> QPushButton* {
    return new FormButton(text, parent);
  });
  controls_[ControlId::NumberLabel] =
      MakeLabel(form, "Error Number :", numberEdit_, {10, 10, 110, 24});
  controls_[ControlId::NameLabel] = MakeLabel(form, "Error Name :", nameEdit_, {10, 50, 110, 24});
  controls_[ControlId::TextLabel] = MakeLabel(form, "Error Text :", textEdit_, {10, 90, 110, 24});
}

QLineEdit* EditorWindow::NumberField() const {
  return numberEdit_;
}

QLineEdit* EditorWindow::NameField() const {
  return nameEdit_;
}

QWidget* EditorWindow::Control(int id) const {
  if (QPushButton* button = commands_->Button(id)) return button;
  const auto found = controls_.find(id);
  return found != controls_.end() ? found->second : nullptr;
}

QAction* EditorWindow::MenuItem(int id) const {
  return commands_->MenuItem(id);
}

void EditorWindow::MenuCommand(int id) {
  commands_->Dispatch(CommandSource::Menu, id);
}

void EditorWindow::ControlNotification(int id) {
  // The edit fields have no rows: their notifications reach no handler.
  commands_->Dispatch(CommandSource::Button, id);
}

void EditorWindow::ExitCommand() {
  close();
}

void EditorWindow::TrackFocus(QWidget* now) {
  // The menu bar takes the focus while it is worked by keyboard, and a
  // box's buttons take it while the box is up: neither is a control here.
  if (now == this || (now != nullptr && isAncestorOf(now) && now != menuBar())) focused_ = now;
}

void EditorWindow::CutCommand() {
  EditCommand(MenuId::EditCut);
}

void EditorWindow::CopyCommand() {
  EditCommand(MenuId::EditCopy);
}

void EditorWindow::PasteCommand() {
  EditCommand(MenuId::EditPaste);
}

void EditorWindow::EditCommand(int id) {
  QWidget* target = focused_.data();
  if (target == numberEdit_ || target == nameEdit_) {
    auto* line = static_cast<LineField*>(target);
    if (id == MenuId::EditCut)
      line->cut();
    else if (id == MenuId::EditCopy)
      line->copy();
    else
      line->PasteFrom();
  } else if (target == textEdit_) {
    if (id == MenuId::EditCut)
      textEdit_->cut();
    else if (id == MenuId::EditCopy)
      textEdit_->copy();
    else
      textEdit_->PasteFrom();
  }
}

bool EditorWindow::IsModified() const {
  return numberEdit_->isModified() || nameEdit_->isModified() ||
         textEdit_->document()->isModified();
}

bool EditorWindow::CanClose() {
  if (!IsModified()) return true;
  const int answer =
      platform::MessageBox(this, "Do you want to save?", "Current Record has Changed",
                           platform::MB_YESNO | platform::MB_ICONQUESTION);
  // No button at all (the program is quitting) counts as No.
  return answer != platform::IDYES;
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  if (!closeAccepted_ && !CanClose()) {
    event->ignore();
    return;
  }
  if (closeAccepted_) {
    event->accept();
    return;
  }
  closeAccepted_ = true;
  event->accept();
  if (list_) list_->close();
  if (checkWindow_) checkWindow_->close();
  if (importProblems_) importProblems_->close();
  // The owner destroys the window once the loop has ended: a close chosen
  // while a box runs its own loop must not pull the window from under it.
  platform::PostQuitMessage(0);
}
