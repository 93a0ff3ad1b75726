// The five buttons: Save, Load, Clear, Next and Prev move records between
// the form and the open file, always through the record buffer.
#include <QLineEdit>
#include <QTextDocument>
#include <span>

#include "app/editor_window.h"
#include "app/name_edit.h"
#include "app/number_edit.h"
#include "app/tab_edit.h"
#include "errorfile/error_record.h"
#include "errorfile/number_text.h"
#include "file_characters.h"
#include "platform/platform.h"
#include "recfile/record_file.h"

namespace {

std::span<std::uint8_t, ErrorRecordLength> RecordOf(std::uint8_t* buffer) {
  return std::span<std::uint8_t, ErrorRecordLength>(buffer, ErrorRecordLength);
}

}  // namespace

std::optional<std::int16_t> EditorWindow::ReadNumber() const {
  return NumberFromText(numberEdit_->text().toStdString());
}

void EditorWindow::ShowRecord() {
  const ErrorRecord record = ErrorRecord::Read(RecordOf(recordBuffer_.get()));
  // Texts set here clear the change marks: a loaded form counts as unchanged.
  numberEdit_->setText(QString::fromStdString(NumberToText(record.Number)));
  nameEdit_->setText(FromFileBytes(record.Name));
  textEdit_->ShowText(FromFileBytes(record.Text));
  isNewRecord_ = false;
  shownNumber_ = record.Number;
}

void EditorWindow::ResetForm() {
  // clear() would set the change mark; an empty text does not.
  numberEdit_->setText(QStringLiteral("0"));
  nameEdit_->setText(QString());
  textEdit_->ShowText(QString());
  isNewRecord_ = true;
  shownNumber_.reset();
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
  file_->BuildKey({ValueBytes(number)});
  file_->GetRecord(BTR_OP_GET_EQUAL, 0);
  if (file_->GetStatus() != 0) return;
  ShowRecord();
}

void EditorWindow::SaveCommand() {
  if (!fileOpen_) {
    ShowInformation("Please open a file first.");
    return;
  }
  const std::optional<std::int16_t> number = ReadNumber();
  if (!number) return;
  const std::optional<std::string> name = ToFileBytes(nameEdit_->text());
  const std::optional<std::string> text = ToFileBytes(textEdit_->Text());
  if (!name || !text) {
    // The fields refuse such characters; a text set around them is not
    // stored as something else.
    ShowInformation("The name or the text holds a character that the file cannot store.");
    return;
  }

  const bool wasNewRecord = isNewRecord_;
  if (isNewRecord_) {
    // Whether the number exists: a missing one is expected, not reported.
    file_->SetReporting(false);
    file_->BuildKey({ValueBytes(*number)});
    file_->GetRecord(BTR_OP_GET_EQUAL + BTR_KEY_ONLY_BIAS, 0);
    file_->SetReporting(true);
    if (file_->GetStatus() == 0) {
      const int answer =
          platform::MessageBox(this, "Do you want to overwrite?", "Record Already Exists",
                               platform::MB_YESNO | platform::MB_ICONQUESTION);
      // No button at all (the program is quitting) writes nothing.
      if (answer != platform::IDYES) return;
      isNewRecord_ = false;
      // Reads the stored record so that the update finds its position.
      file_->GetRecord(BTR_OP_GET_EQUAL, 0);
    }
  }

  file_->ClearRecord();
  ErrorRecord{*number, *name, *text}.Write(RecordOf(recordBuffer_.get()));
  if (isNewRecord_)
    file_->Insert();
  else
    file_->Update();

  if (file_->GetStatus() != 0) {
    // The write failed: what the user typed stays, to be saved again.
    isNewRecord_ = wasNewRecord;
    return;
  }
  ResetForm();
  RefreshList();
}

void EditorWindow::StepCommand(std::int16_t operation) {
  if (!CanClose()) return;
  if (!fileOpen_ || isNewRecord_) return;
  file_->GetRecord(operation, 0);
  if (file_->GetStatus() != 0) return;
  ShowRecord();
}

void EditorWindow::NextCommand() {
  StepCommand(BTR_OP_GET_NEXT);
}

void EditorWindow::PrevCommand() {
  StepCommand(BTR_OP_GET_PREVIOUS);
}

void EditorWindow::ClearCommand() {
  if (fileOpen_ && !CanClose()) return;
  ResetForm();
}
