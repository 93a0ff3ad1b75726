// RecordListWindow: the "Records" window beside the editor's main window: a
// table of number and name for every record of the open file, narrowed as
// the user types into its filter field. Enter or a double click asks the
// main window to load the row's record; Esc closes it, and it closes with
// the main window. It shows what the main window gives it, and asks for a
// fresh reading each time it is activated.
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "app/record_scan.h"

class QLineEdit;
class QTableView;
class RecordListModel;

class RecordListWindow : public QWidget {
  Q_OBJECT

 public:
  explicit RecordListWindow(QWidget* owner);

  // Shows these records, keeping the filter and the current number.
  void ShowRecords(std::vector<ScannedRecord> records);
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

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadCurrent();
  void SelectNumber(std::optional<std::int16_t> number);

  QLineEdit* filter_ = nullptr;
  QTableView* table_ = nullptr;
  RecordListModel* model_ = nullptr;
  bool fresh_ = false;
};
