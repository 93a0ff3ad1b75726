// The five buttons: Save, Load, Clear, Next and Prev move records between
// the form and the open file, through the core's operations on the window's
// record file and its record buffer.
#include <QLineEdit>
#include <QTextDocument>

#include "app/editor_window.h"
#include "app/name_edit.h"
#include "app/number_edit.h"
#include "app/record_list_window.h"
#include "app/tab_edit.h"
#include "errorfile/error_file.h"
#include "errorfile/number_text.h"
#include "file_characters.h"
#include "platform/platform.h"

std::optional<std::int16_t> EditorWindow::ReadNumber() const {
  return NumberFromText(numberEdit_->text().toStdString());
}

void EditorWindow::ShowRecord() {
  const ErrorRecord record = ErrorFile(*file_).Current();
  // Texts set here clear the change marks: a loaded form counts as unchanged.
  numberEdit_->setText(QString::fromStdString(NumberToText(record.Number)));
  nameEdit_->setText(VisibleFromFileBytes(record.Name));
  textEdit_->ShowText(FromFileBytes(record.Text));
  isNewRecord_ = false;
  shownNumber_ = record.Number;
  shownOpening_ = opening_;
  // A name another program stored with a control character is shown with
  // escapes; saved without a change to it, it keeps its own bytes.
  shownName_ = record.Name;
  if (list_) list_->MarkShown(shownNumber_);
}

std::optional<std::int16_t> EditorWindow::ShownRecordOfTheFile() const {
  if (!fileOpen_ || isNewRecord_ || shownOpening_ != opening_) return std::nullopt;
  return shownNumber_;
}

void EditorWindow::ResetForm() {
  // clear() would set the change mark; an empty text does not.
  numberEdit_->setText(QStringLiteral("0"));
  nameEdit_->setText(QString());
  textEdit_->ShowText(QString());
  isNewRecord_ = true;
  shownNumber_.reset();
  shownName_.reset();
  if (list_) list_->MarkShown(std::nullopt);
  numberEdit_->setFocus(Qt::OtherFocusReason);
  numberEdit_->setSelection(0, 1);
}

void EditorWindow::LoadCommand() {
  if (!fileOpen_) {
    ShowInformation("Please open a file first.");
    return;
  }
  const std::optional<std::int16_t> number = ReadNumber();
  if (!number) return;
  LoadNumber(*number);
}

void EditorWindow::LoadNumber(std::int16_t number) {
  if (ErrorFile(*file_).Read(number)) ShowRecord();
}

std::optional<std::string> EditorWindow::NameToSave() const {
  if (shownName_ && !isNewRecord_ && !nameEdit_->isModified()) return shownName_;
  return ToFileBytes(nameEdit_->text());
}

void EditorWindow::SaveCommand() {
  if (!fileOpen_) {
    ShowInformation("Please open a file first.");
    return;
  }
  const std::optional<std::int16_t> number = ReadNumber();
  if (!number) return;
  const std::optional<std::string> name = NameToSave();
  const std::optional<std::string> text = ToFileBytes(textEdit_->Text());
  if (!name || !text) {
    // The fields refuse such characters; a text set around them is not
    // stored as something else.
    ShowInformation("The name or the text holds a character that the file cannot store.");
    return;
  }

  ErrorFile records(*file_);
  const bool wasNewRecord = isNewRecord_;
  if (isNewRecord_ && records.Exists(*number)) {
    const int answer =
        platform::MessageBox(this, "Do you want to overwrite?", "Record Already Exists",
                             platform::MB_YESNO | platform::MB_ICONQUESTION);
    // No button at all (the program is quitting) writes nothing.
    if (answer != platform::IDYES) return;
    isNewRecord_ = false;
    // Reads the stored record so that the update finds its position.
    records.Read(*number);
  }

  const ErrorRecord values{*number, *name, *text};
  const std::optional<std::uint64_t> before = records.ChangeCount();
  const bool written = isNewRecord_ ? records.Insert(values) : records.Update(values);
  if (!written) {
    // The write failed: what the user typed stays, to be saved again.
    isNewRecord_ = wasNewRecord;
    return;
  }
  // As stored: the buffer holds the bytes written.
  const ErrorRecordView stored = ErrorRecordView::Of(records.Raw());
  ListTakesWrite(before, &stored, stored.Number);
  ResetForm();
}

void EditorWindow::StepCommand(bool forward) {
  if (!CanClose()) return;
  if (!fileOpen_ || isNewRecord_) return;
  ErrorFile records(*file_);
  if (forward ? records.Next() : records.Previous()) ShowRecord();
}

void EditorWindow::NextCommand() {
  StepCommand(true);
}

void EditorWindow::PrevCommand() {
  StepCommand(false);
}

void EditorWindow::ClearCommand() {
  if (fileOpen_ && !CanClose()) return;
  ResetForm();
}
