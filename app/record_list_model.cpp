/*
 * Presents the records that pass the filter as a two-column table. records_ holds every record in
 * number order, and shown_ holds the indexes of those that pass, in ascending order, so a table
 * row is a position in shown_. Whatever adds or removes a record must also correct the indexes in
 * shown_ and announce the changed rows between the matching begin and end calls. Lookups by number
 * search records_ first, then shown_.
 */
#include "record_list_model.h"

#include <QFont>
#include <algorithm>

#include "errorfile/number_text.h"
#include "file_characters.h"
#include "record_search.h"

void RecordListModel::SetRows(RecordRows rows) {
  beginResetModel();
  records_ = std::move(rows);
  ApplyFilter();
  endResetModel();
}

// The new rows must follow those already held in number order, since LowerBound searches by
// number. Their indexes are then higher than any in shown_ and go at its end: with 40 rows shown
// and 3 more passing, rows 40 to 42 are inserted.
void RecordListModel::AddRows(const RecordRows& rows) {
  const std::size_t first = records_.Size();
  records_.Append(rows);
  std::vector<int> added;
  for (std::size_t i = first; i < records_.Size(); ++i) {
    if (Passes(i)) added.push_back(static_cast<int>(i));
  }
  if (added.empty()) return;
  const int at = static_cast<int>(shown_.size());
  beginInsertRows({}, at, at + static_cast<int>(added.size()) - 1);
  shown_.insert(shown_.end(), added.begin(), added.end());
  endInsertRows();
}

// Replaces the record of that number or inserts a new one. Since an edit can change whether the
// record passes the filter, a replacement may update its row, remove it, add it or touch no row.
void RecordListModel::Put(const ErrorRecordView& record) {
  const std::size_t i = records_.LowerBound(record.Number);
  const std::size_t place = ShownPlace(i);
  const int row = static_cast<int>(place);
  if (records_.Holds(i, record.Number)) {
    const bool wasShown = place < shown_.size() && shown_[place] == static_cast<int>(i);
    records_.Replace(i, record);
    const bool nowShown = Passes(i);
    if (wasShown && nowShown) {
      emit dataChanged(index(row, 0), index(row, 1));
    } else if (wasShown) {
      beginRemoveRows({}, row, row);
      shown_.erase(shown_.begin() + row);
      endRemoveRows();
    } else if (nowShown) {
      beginInsertRows({}, row, row);
      shown_.insert(shown_.begin() + row, static_cast<int>(i));
      endInsertRows();
    }
    return;
  }
  records_.Insert(i, record);
  // The records after it moved one on; the rows that show them did not.
  for (std::size_t p = place; p < shown_.size(); ++p)
    ++shown_[p];
  if (!Passes(i)) return;
  beginInsertRows({}, row, row);
  shown_.insert(shown_.begin() + row, static_cast<int>(i));
  endInsertRows();
}

void RecordListModel::Remove(std::int16_t number) {
  const std::size_t i = records_.LowerBound(number);
  if (!records_.Holds(i, number)) return;
  std::size_t place = ShownPlace(i);
  const bool shown = place < shown_.size() && shown_[place] == static_cast<int>(i);
  if (shown) {
    beginRemoveRows({}, static_cast<int>(place), static_cast<int>(place));
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(place));
  }
  records_.Erase(i);
  // Entries from place on all lie after the erased record, whether or not it was shown: {0, 2, 5}
  // without record 2 becomes {0, 5}, then {0, 4}. This must precede endRemoveRows, after which
  // views may read the rows again.
  for (std::size_t p = place; p < shown_.size(); ++p)
    --shown_[p];
  if (shown) endRemoveRows();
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
  // Both the row losing the mark and the one gaining it need repainting. A number that is filtered
  // out has no row to announce, but marked_ keeps it, so it is bold once the filter lets it
  // through.
  for (const std::optional<std::int16_t> changed : {before, number}) {
    if (const std::optional<int> row = changed ? RowOf(*changed) : std::nullopt)
      emit dataChanged(index(*row, 0), index(*row, 1),
                       {Qt::FontRole, Qt::AccessibleDescriptionRole});
  }
}

bool RecordListModel::Passes(std::size_t record) const {
  // A word with a character no file holds matches nothing.
  return words_ && HoldsEveryWord(records_.Haystack(record), *words_);
}

void RecordListModel::ApplyFilter() {
  // Assigning a new vector gives up the old storage, which clear() would keep.
  shown_ = std::vector<int>();
  for (std::size_t i = 0; i < records_.Size(); ++i) {
    if (Passes(i)) shown_.push_back(static_cast<int>(i));
  }
}

// Gives the row of this record or, if it is not shown, the row where it would go, which may be
// shown_.size(). Callers must therefore compare the entry found there. The search relies on shown_
// being ascending.
std::size_t RecordListModel::ShownPlace(std::size_t record) const {
  return static_cast<std::size_t>(
      std::lower_bound(shown_.begin(), shown_.end(), static_cast<int>(record)) - shown_.begin());
}

std::optional<std::int16_t> RecordListModel::NumberAt(int row) const {
  if (row < 0 || row >= static_cast<int>(shown_.size())) return std::nullopt;
  return records_.Number(static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)]));
}

std::optional<int> RecordListModel::RowOf(std::int16_t number) const {
  const std::size_t i = records_.LowerBound(number);
  if (!records_.Holds(i, number)) return std::nullopt;
  const std::size_t place = ShownPlace(i);
  if (place == shown_.size() || shown_[place] != static_cast<int>(i)) return std::nullopt;
  return static_cast<int>(place);
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(shown_.size())) return {};
  const auto record = static_cast<std::size_t>(shown_[static_cast<std::size_t>(index.row())]);
  const std::int16_t number = records_.Number(record);
  if (role == Qt::DisplayRole) {
    if (index.column() == 0) return QString::fromStdString(NumberToText(number));
    return FromFileBytes(records_.Name(record));
  }
  // An empty marked_ equals no number, so without a mark no row is bold.
  if (marked_ == number) {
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
