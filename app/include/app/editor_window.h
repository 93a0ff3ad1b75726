// EditorWindow: the main window. Its form shows one record of the window's
// error-message file; its File menu creates, opens and closes that file and
// its buttons move records between the form and the file.
//
// Ownership: child controls by Qt parenting; the reporter, the status
// handler, the record buffer and at most one RecordFile by the window
// itself. Each RecordFile borrows the handler and the record buffer.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/file_chooser.h"
#include "app/text_prompt.h"
#include "errorfile/message.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class ErrorFile;
class ErrorReporter;
class FindingsWindow;
class NameEdit;
class NumberEdit;
class RecordFile;
class RecordListReading;
class RecordListWindow;
class RecordRows;
struct ErrorRecordView;
class StatusHandler;
class TabEdit;

class EditorWindow : public QMainWindow {
  Q_OBJECT

 public:
  // A top-level window with no parent.
  EditorWindow(const QString& caption, std::unique_ptr<FileChooser> chooser);
  // Closes and destroys the file, then the reporter, the handler and the
  // record buffer, then the controls.
  ~EditorWindow() override;

  // Whether the user has changed any of the three fields.
  bool IsModified() const;
  // True when the form's record may be left; asks "Do you want to save?"
  // when it was changed. Saves nothing, keeps the change marks.
  bool CanClose();

  // The two ways a command arrives; they never meet. Each runs the row of
  // Commands() for its source and id, when there is one and it is enabled.
  void MenuCommand(int id);
  void ControlNotification(int id);
  // The menu items and the buttons, one row per command; the menu bar and
  // the buttons are built from it.
  static std::span<const CommandRow<EditorWindow>> Commands();

  void NewFileCommand();
  void OpenFileCommand();
  void CloseFileCommand();
  void SaveCommand();
  void LoadCommand();
  void ClearCommand();
  void NextCommand();
  void PrevCommand();

  // The Records menu: the list window, finding a text, deleting the record
  // shown; the file's records out to and in from the registry's formats,
  // and the file's check.
  void ListCommand();
  void FindCommand();
  void DeleteCommand();
  void ExportCommand();
  void ImportCommand();
  void CheckCommand();
  // Find's question; the window starts with Qt's input dialog.
  void SetTextPrompt(std::unique_ptr<TextPrompt> prompt);
  // The Records window while it exists; null before the first List.
  RecordListWindow* RecordList() const { return list_.get(); }
  // Whether the Records window's rows are still coming in.
  bool ListBeingRead() const;
  // The findings of the last Check, and the problems of the last refused
  // Import, while they exist.
  FindingsWindow* CheckWindow() const { return checkWindow_.get(); }
  FindingsWindow* ImportProblems() const { return importProblems_.get(); }

  // Whether a close request was allowed; the window is then hidden and the
  // loop asked to end, and whoever owns the window destroys it.
  bool CloseAccepted() const { return closeAccepted_; }

  // State, for the application and for tests.
  bool FileOpen() const { return fileOpen_; }
  RecordFile* File() const { return file_.get(); }
  bool IsNewRecord() const { return isNewRecord_; }
  const std::string& FileNameBuffer() const { return fileNameBuffer_; }
  const std::uint8_t* RecordBuffer() const { return recordBuffer_.get(); }
  StatusHandler* Handler() const { return handler_.get(); }
  ErrorReporter* Reporter() const { return reporter_.get(); }
  QLineEdit* NumberField() const;
  QLineEdit* NameField() const;
  TabEdit* TextField() const { return textEdit_; }
  // The control or menu item with that id; null when there is none.
  QWidget* Control(int id) const;
  QAction* MenuItem(int id) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void BuildForm();
  // The Edit menu works on the field that last had the focus.
  void CutCommand();
  void CopyCommand();
  void PasteCommand();
  void EditCommand(int id);
  void ExitCommand();
  void TrackFocus(QWidget* now);

  // File commands.
  std::optional<std::string> ChooseFile(const char* caption, const char* initialText,
                                        FileChooser::Purpose purpose);
  void DiscardFile();
  bool MakeFile();
  // Opens the file just made or chosen; one of another layout is closed
  // again and named in an Information box. Sets whether a file is open.
  void OpenMadeFile();
  void ShowInformation(const std::string& text);

  // Record commands.
  std::optional<std::int16_t> ReadNumber() const;
  void ShowRecord();
  void ResetForm();
  void StepCommand(bool forward);
  // The name's bytes as Save stores them; none when a character has none.
  std::optional<std::string> NameToSave() const;
  // Load's calls for this number: the form shows the record when it is read.
  void LoadNumber(std::int16_t number);
  // The number of the record the form shows when it was read from the file
  // open now; none for a new form, and for a record read from a file that
  // has been closed since (the form stays through the File commands).
  std::optional<std::int16_t> ShownRecordOfTheFile() const;

  // Records menu.
  // Every record, read through the Records window's handler; false when a
  // call failed (reported by then).
  bool Scan(std::vector<struct ScannedRecord>& records);
  // Reads the file's records into the Records window: at once in place of
  // none, or, replacing, in place of those shown once all have come.
  void ReadList(bool replacing);
  // Whether the rows shown, or coming in, are what the file holds: no one
  // has committed a change since they were read.
  bool ListIsCurrent() const;
  void RefreshList();
  // After the form's write, which the count before it may have seen: the
  // Records window shows the record written (or, without one, number gone),
  // and takes it as read when it had seen all before it.
  void ListTakesWrite(std::optional<std::uint64_t> before, const ErrorRecordView* written,
                      std::int16_t number);
  void LoadFromList(std::int16_t number);
  // Opens a file of the command's own at the window's path, so that the
  // form's file keeps its place; a file of another layout is told.
  bool OpenOwnFile(ErrorFile& own, bool readOnly);
  void ShowImportProblems(const std::string& input, std::vector<InputProblem> problems);

  NumberEdit* numberEdit_ = nullptr;
  NameEdit* nameEdit_ = nullptr;
  TabEdit* textEdit_ = nullptr;
  // The edit fields and the labels; the buttons are the commands'.
  std::map<int, QWidget*> controls_;
  std::unique_ptr<CommandTable<EditorWindow>> commands_;
  // The control that last had the focus; Edit menu commands act on it.
  QPointer<QWidget> focused_;
  QMetaObject::Connection focusTracking_;

  std::string fileNameBuffer_;
  bool fileOpen_ = false;
  std::unique_ptr<RecordFile> file_;
  std::unique_ptr<ErrorReporter> reporter_;
  std::unique_ptr<StatusHandler> handler_;
  std::unique_ptr<std::uint8_t[]> recordBuffer_;
  bool isNewRecord_ = true;
  // The number and the name's bytes of the record the form shows, after a
  // Load, Next or Prev.
  std::optional<std::int16_t> shownNumber_;
  std::optional<std::string> shownName_;
  // Which opening of a file the window is at (each New and Open counts
  // one), and at which one the form's record and the Records window's rows
  // were read.
  std::uint64_t opening_ = 0;
  std::uint64_t shownOpening_ = 0;
  std::uint64_t listOpening_ = 0;

  // The Records window reads through a handler of its own, which reports as
  // the form's does but takes the end of the file as the end of the list.
  std::unique_ptr<StatusHandler> scanHandler_;
  // A window of its own, closed and destroyed with this one.
  std::unique_ptr<RecordListWindow> list_;
  // Its reading under way or last done; when replacing, the rows read so
  // far. The change count the file had when it began: the rows show what
  // the file holds while its count stays (none: take them as changed).
  std::unique_ptr<RecordListReading> listReading_;
  std::unique_ptr<RecordRows> listPending_;
  std::optional<std::uint64_t> listSeen_;
  std::unique_ptr<FindingsWindow> checkWindow_;
  std::unique_ptr<FindingsWindow> importProblems_;
  std::unique_ptr<TextPrompt> prompt_;
  QString findText_;

  std::unique_ptr<FileChooser> chooser_;
  bool closeAccepted_ = false;
};
