// The File menu's New, Open and Close: they create, open, close and discard
// the window's one RecordFile and never touch the form.
#include <QApplication>

#include "app/editor_window.h"
#include "app/findings_window.h"
#include "app/record_list_window.h"
#include "errorfile/error_file.h"
#include "platform/platform.h"
#include "recfile/record_file.h"
#include "status/status_handler.h"

void EditorWindow::ShowInformation(const std::string& text) {
  // A command at work shows the wait cursor; its box is the user's turn.
  const bool working = QApplication::overrideCursor() != nullptr;
  if (working) QApplication::setOverrideCursor(Qt::ArrowCursor);
  platform::MessageBox(this, text, "Information", platform::MB_OK | platform::MB_ICONEXCLAMATION);
  if (working) QApplication::restoreOverrideCursor();
}

std::optional<std::string> EditorWindow::ChooseFile(const char* caption, const char* initialText,
                                                    FileChooser::Purpose purpose) {
  fileNameBuffer_ = initialText;
  std::optional<std::string> path = chooser_->Choose(this, QString::fromLatin1(caption),
                                                     QString::fromLatin1(initialText), purpose);
  if (path) fileNameBuffer_ = *path;
  return path;
}

void EditorWindow::DiscardFile() {
  if (!file_) return;
  // Does nothing when the file is not open; the outcome is not looked at.
  file_->Close();
  file_.reset();
}

bool EditorWindow::MakeFile() {
  ++opening_;
  file_ = RecordFile::Make(fileNameBuffer_, handler_.get(), recordBuffer_.get(), ErrorRecordLength);
  if (file_) return true;
  // Told as the layer tells a lack of memory, through the report.
  handler_->HandleStatus(BTR_OUT_OF_MEMORY, BTR_OP_OPEN, fileNameBuffer_);
  return false;
}

void EditorWindow::NewFileCommand() {
  if (fileOpen_) {
    ShowInformation("Please close the current file.");
    return;
  }
  if (!ChooseFile("File New", "BTRIEVE.ERR", FileChooser::Purpose::New)) return;
  DiscardFile();
  if (!MakeFile()) return;
  if (ErrorFile(*file_).Create()) {
    OpenMadeFile();
  } else {
    fileOpen_ = false;
  }
}

void EditorWindow::OpenMadeFile() {
  ErrorFile opened(*file_);
  fileOpen_ = opened.Open(false);
  if (const std::optional<std::string> refusal = opened.LayoutRefusal()) {
    DiscardFile();
    ShowInformation(*refusal);
  }
  RefreshList();
}

void EditorWindow::OpenFileCommand() {
  if (!CanClose()) return;
  if (fileOpen_) {
    ShowInformation("Please close the current file.");
    return;
  }
  if (!ChooseFile("File Open", "*.ERR", FileChooser::Purpose::Open)) return;
  DiscardFile();
  if (!MakeFile()) return;
  OpenMadeFile();
  // Told now rather than by the first Save's failure.
  if (fileOpen_ && !ErrorFile::MayWrite(fileNameBuffer_))
    ShowInformation("The file is read-only: its records can be viewed, but not saved.");
}

void EditorWindow::CloseFileCommand() {
  // With no file there is nothing to close or destroy.
  if (!file_) return;
  file_->Close();
  if (file_->IsOpen()) {
    // The failure has been reported; Close can be chosen again.
    fileOpen_ = true;
    return;
  }
  fileOpen_ = false;
  file_.reset();
  // They showed the file that is gone.
  if (list_) list_->close();
  if (checkWindow_) checkWindow_->close();
  if (importProblems_) importProblems_->close();
}
