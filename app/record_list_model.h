// The rows of the Records window: number and name of every record, in
// number order, narrowed by a filter of words that must all stand in the
// number, the name or the text; the row of one number marked (bold, and
// described so to a screen reader).
#pragma once

#include <QAbstractTableModel>
#include <optional>
#include <string>
#include <vector>

#include "app/record_scan.h"

class RecordListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Replaces every record; the filter stays.
  void SetRecords(std::vector<ScannedRecord> records);
  void SetFilter(const QString& typed);
  void SetMarked(std::optional<std::int16_t> number);

  // The number of the row shown at row; none past the end.
  std::optional<std::int16_t> NumberAt(int row) const;
  // The row that shows number; none when it is filtered out or absent.
  std::optional<int> RowOf(std::int16_t number) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void ApplyFilter();

  std::vector<ScannedRecord> records_;
  // The number's text, then the folded name and text: what a filter word
  // may stand in.
  std::vector<std::string> haystacks_;
  std::optional<std::vector<std::string>> words_ = std::vector<std::string>{};
  std::vector<int> shown_;  // indexes into records_
  std::optional<std::int16_t> marked_;
};
