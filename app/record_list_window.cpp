#include "app/record_list_window.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "record_list_model.h"
#include "record_rows.h"

namespace {

// How long after its showing an activation counts as the showing's own.
constexpr int FreshFor = 500;

}  // namespace

RecordListWindow::RecordListWindow(QWidget* owner) : ToolWindow(owner, QStringLiteral("Records")) {
  filter_ = new QLineEdit(this);
  filter_->setPlaceholderText(QStringLiteral("Filter by number or words"));
  filter_->setAccessibleName(QStringLiteral("Filter"));
  filter_->setClearButtonEnabled(true);
  // Qt's clear button shows an icon and says nothing.
  for (QToolButton* button : filter_->findChildren<QToolButton*>())
    button->setAccessibleName(QStringLiteral("Clear the filter"));

  model_ = new RecordListModel(this);
  table_ = new QTableView(this);
  table_->setModel(model_);
  table_->setAccessibleName(QStringLiteral("Records"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setTabKeyNavigation(false);
  table_->verticalHeader()->hide();
  // Fixed row heights: measuring 65,536 rows would cost more than reading them.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(0, 80);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filter_);
  layout->addWidget(table_);

  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const std::optional<std::int16_t> current = CurrentNumber();
    model_->SetFilter(text);
    SelectNumber(current);
  });
  connect(table_, &QTableView::activated, this, [this] { LoadCurrent(); });
  filter_->installEventFilter(this);
  resize(330, 470);
}

void RecordListWindow::SetRows(RecordRows rows) {
  std::optional<std::int16_t> current = CurrentNumber();
  if (!current) current = currentWhenHidden_;
  currentWhenHidden_.reset();
  wanted_.reset();
  model_->SetRows(std::move(rows));
  SelectNumber(current);
}

void RecordListWindow::ClearRows() {
  wanted_ = CurrentNumber();
  if (!wanted_) wanted_ = currentWhenHidden_;
  currentWhenHidden_.reset();
  model_->SetRows({});
}

void RecordListWindow::AddRows(const RecordRows& rows) {
  model_->AddRows(rows);
  if (wanted_ && model_->RowOf(*wanted_)) {
    SelectNumber(wanted_);
    wanted_.reset();
  } else if (!table_->currentIndex().isValid()) {
    SelectNumber(std::nullopt);
  }
}

void RecordListWindow::PutRecord(const ErrorRecordView& record) {
  model_->Put(record);
}

void RecordListWindow::RemoveRecord(std::int16_t number) {
  model_->Remove(number);
}

void RecordListWindow::StartAfresh() {
  currentWhenHidden_.reset();
  filter_->clear();
}

void RecordListWindow::MarkShown(std::optional<std::int16_t> number) {
  model_->SetMarked(number);
}

void RecordListWindow::hideEvent(QHideEvent* event) {
  ToolWindow::hideEvent(event);
  // Minimized by the desktop, it comes back as it was.
  if (event->spontaneous()) return;
  // 65,536 rows hold some 20 MB that a closed list has no use for.
  if (const std::optional<std::int16_t> current = CurrentNumber()) currentWhenHidden_ = current;
  wanted_.reset();
  model_->SetRows({});
  emit RowsDropped();
  // Freed, the memory would stay with the process.
  malloc_trim(0);
}

void RecordListWindow::ShowFresh() {
  // Set before show, since the activation may arrive as soon as the window appears. The timer
  // clears it when no activation comes, as when the window was already active.
  fresh_ = true;
  // Only the activation that comes with the showing: a later one reads anew.
  QTimer::singleShot(FreshFor, this, [this] { fresh_ = false; });
  show();
  raise();
  activateWindow();
}

int RecordListWindow::RowCount() const {
  return model_->rowCount();
}

std::optional<std::int16_t> RecordListWindow::NumberAt(int row) const {
  return model_->NumberAt(row);
}

std::optional<std::int16_t> RecordListWindow::CurrentNumber() const {
  // With no current row the index gives -1, which the model answers with none.
  return model_->NumberAt(table_->currentIndex().row());
}

void RecordListWindow::SelectNumber(std::optional<std::int16_t> number) {
  const std::optional<int> row = number ? model_->RowOf(*number) : std::nullopt;
  // A number that is filtered out or gone falls back to the first row; an empty table gives -1 and
  // nothing is selected.
  const int shown = row.value_or(model_->rowCount() > 0 ? 0 : -1);
  if (shown < 0) return;
  table_->setCurrentIndex(model_->index(shown, 0));
}

void RecordListWindow::LoadCurrent() {
  if (const std::optional<std::int16_t> number = CurrentNumber()) emit LoadRequested(*number);
}

bool RecordListWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    // Records another program added meanwhile come in.
    if (!fresh_) emit RefreshRequested();
    fresh_ = false;
  }
  return ToolWindow::event(event);
}

bool RecordListWindow::eventFilter(QObject* watched, QEvent* event) {
  // In the filter field, Enter loads the row shown current and the arrows
  // walk the rows, so that the hands can stay on the keys.
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        LoadCurrent();
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        QCoreApplication::sendEvent(table_, event);
        return true;
      case Qt::Key_Escape:
        close();
        return true;
      default:
        break;
    }
  }
  return ToolWindow::eventFilter(watched, event);
}
