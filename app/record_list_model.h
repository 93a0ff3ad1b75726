// The rows of the Records window: number and name of every record, in
// number order, narrowed by a filter of words that must all stand in the
// number, the name or the text; the row of one number marked (bold, and
// described so to a screen reader). Rows come in as the file is read, and
// one record at a time as the form saves or deletes it.
#pragma once

#include <QAbstractTableModel>
#include <optional>
#include <string>
#include <vector>

#include "record_rows.h"

class RecordListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Replaces every row; the filter stays.
  void SetRows(RecordRows rows);
  // Adds rows whose numbers are above every number shown.
  void AddRows(const RecordRows& rows);
  // The record as it now stands in the file, in place of its row or as a
  // new one; a record gone from the file.
  void Put(const ErrorRecordView& record);
  void Remove(std::int16_t number);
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
  bool Passes(std::size_t record) const;
  void ApplyFilter();
  // Where in shown_ the record at index stands, or would.
  std::size_t ShownPlace(std::size_t record) const;

  RecordRows records_;
  std::optional<std::vector<std::string>> words_ = std::vector<std::string>{};
  std::vector<int> shown_;  // indexes into records_
  std::optional<std::int16_t> marked_;
};
