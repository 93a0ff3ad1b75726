#include "record_list_model.h"

#include <QFont>
#include <algorithm>

#include "errorfile/number_text.h"
#include "file_characters.h"
#include "record_search.h"

void RecordListModel::SetRecords(std::vector<ScannedRecord> records) {
  beginResetModel();
  records_ = std::move(records);
  // Assigned, not cleared: an empty list gives its memory back.
  haystacks_ = std::vector<std::string>();
  haystacks_.reserve(records_.size());
  for (const ScannedRecord& record : records_)
    haystacks_.push_back(NumberToText(record.Number) + '\n' + record.Folded);
  ApplyFilter();
  endResetModel();
}

void RecordListModel::SetFilter(const QString& typed) {
  beginResetModel();
  words_ = SearchWords(typed);
  ApplyFilter();
  endResetModel();
}

void RecordListModel::SetMarked(std::optional<std::int16_t> number) {
  if (number == marked_) return;
  const std::optional<std::int16_t> before = marked_;
  marked_ = number;
  for (const std::optional<std::int16_t> changed : {before, number}) {
    if (const std::optional<int> row = changed ? RowOf(*changed) : std::nullopt)
      emit dataChanged(index(*row, 0), index(*row, 1),
                       {Qt::FontRole, Qt::AccessibleDescriptionRole});
  }
}

void RecordListModel::ApplyFilter() {
  shown_ = std::vector<int>();
  // A word with a character no file holds matches nothing.
  if (!words_) return;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (HoldsEveryWord(haystacks_[i], *words_)) shown_.push_back(static_cast<int>(i));
  }
}

std::optional<std::int16_t> RecordListModel::NumberAt(int row) const {
  if (row < 0 || row >= static_cast<int>(shown_.size())) return std::nullopt;
  return records_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])].Number;
}

std::optional<int> RecordListModel::RowOf(std::int16_t number) const {
  // Rows are in number order.
  const auto found = std::lower_bound(shown_.begin(), shown_.end(), number, [this](int i, auto n) {
    return records_[static_cast<std::size_t>(i)].Number < n;
  });
  if (found == shown_.end() || records_[static_cast<std::size_t>(*found)].Number != number)
    return std::nullopt;
  return static_cast<int>(found - shown_.begin());
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(shown_.size())) return {};
  const ScannedRecord& record =
      records_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(index.row())])];
  if (role == Qt::DisplayRole) {
    if (index.column() == 0) return QString::fromStdString(NumberToText(record.Number));
    return FromFileBytes(record.Name);
  }
  if (marked_ == record.Number) {
    if (role == Qt::FontRole) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    if (role == Qt::AccessibleDescriptionRole) return QStringLiteral("shown in the form");
  }
  if (role == Qt::TextAlignmentRole && index.column() == 0)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("Number") : QStringLiteral("Name");
}
