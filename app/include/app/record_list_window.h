// RecordListWindow: the "Records" window beside the editor's main window: a
// table of number and name for every record of the open file, narrowed as
// the user types into its filter field, with the row of the record the form
// shows marked. Enter or a double click asks the main window to load the
// row's record; Esc closes it, and it closes with the main window. It shows
// what the main window gives it, as it reads the file or writes one record,
// asks for a fresh reading each time it is activated, and holds no rows
// while hidden.
#pragma once

#include <cstdint>
#include <optional>

#include "app/tool_window.h"

class QLineEdit;
class QTableView;
class RecordListModel;
class RecordRows;
struct ErrorRecordView;

class RecordListWindow : public ToolWindow {
  Q_OBJECT

 public:
  explicit RecordListWindow(QWidget* owner);

  // Shows these records in place of those shown, keeping the filter and the
  // current number (the one current when the window was hidden, too).
  void SetRows(RecordRows rows);
  // No rows, for a reading whose parts AddRows adds, which shows the current
  // number once its row has come.
  void ClearRows();
  void AddRows(const RecordRows& rows);
  // One record as the file now holds it, or one it holds no more.
  void PutRecord(const ErrorRecordView& record);
  void RemoveRecord(std::int16_t number);
  // For another file: an empty filter and no current number.
  void StartAfresh();
  // Marks the row of this number; none marks no row.
  void MarkShown(std::optional<std::int16_t> number);
  // Shows the window, raised and active, with the records just given: the
  // activation that comes with it asks for no second reading.
  void ShowFresh();

  QLineEdit* FilterField() const { return filter_; }
  QTableView* Table() const { return table_; }
  int RowCount() const;
  std::optional<std::int16_t> NumberAt(int row) const;
  std::optional<std::int16_t> CurrentNumber() const;

 signals:
  void LoadRequested(std::int16_t number);
  void RefreshRequested();
  // Closed or hidden by the program: its rows are gone.
  void RowsDropped();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void LoadCurrent();
  void SelectNumber(std::optional<std::int16_t> number);

  QLineEdit* filter_ = nullptr;
  QTableView* table_ = nullptr;
  RecordListModel* model_ = nullptr;
  bool fresh_ = false;
  std::optional<std::int16_t> currentWhenHidden_;
  // The number to show current once a reading brings its row.
  std::optional<std::int16_t> wanted_;
};
