/*
 * Fills a two-column list under a summary label and turns activating a row into a LoadRequested
 * signal. ShowFindings puts a record's number on its row as item data, and the handler connected
 * in the constructor reads it back. No copy of the findings is kept, so the accessors answer from
 * the widgets.
 */
#include "app/findings_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Where a line's record number is kept.
constexpr int NumberRole = Qt::UserRole;

}  // namespace

FindingsWindow::FindingsWindow(QWidget* owner, const QString& title, const QString& whereHeading)
    : ToolWindow(owner, title) {
  summary_ = new QLabel(this);
  // Without this, Qt would guess the format, and text that looks like HTML would be rendered as
  // markup.
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);
  list_ = new QTreeWidget(this);
  list_->setAccessibleName(title);
  list_->setColumnCount(2);
  list_->setHeaderLabels({whereHeading, QStringLiteral("Finding")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->header()->setStretchLastSection(true);
  list_->setColumnWidth(0, 110);
  summary_->setBuddy(list_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(list_);

  connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    // A row without a number yields an invalid QVariant and emits nothing; number 0 is valid and
    // is still sent.
    const QVariant number = item->data(0, NumberRole);
    if (number.isValid()) emit LoadRequested(static_cast<std::int16_t>(number.toInt()));
  });
  resize(520, 360);
}

void FindingsWindow::ShowFindings(const QString& summary, const std::vector<Finding>& findings) {
  summary_->setText(summary);
  list_->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(findings.size()));
  for (const Finding& finding : findings) {
    auto* item = new QTreeWidgetItem({finding.Where, finding.What});
    if (finding.Number) item->setData(0, NumberRole, static_cast<int>(*finding.Number));
    items.append(item);
  }
  // The rows have no parent until here, where the list takes ownership.
  list_->addTopLevelItems(items);
  if (!items.isEmpty()) list_->setCurrentItem(items.first());
  show();
  raise();
  activateWindow();
  list_->setFocus(Qt::ActiveWindowFocusReason);
}

QString FindingsWindow::Summary() const {
  return summary_->text();
}

int FindingsWindow::RowCount() const {
  return list_->topLevelItemCount();
}

// A row out of range gives a null item, answered with an empty string.
QString FindingsWindow::WhereAt(int row) const {
  const QTreeWidgetItem* item = list_->topLevelItem(row);
  return item != nullptr ? item->text(0) : QString();
}

QString FindingsWindow::WhatAt(int row) const {
  const QTreeWidgetItem* item = list_->topLevelItem(row);
  return item != nullptr ? item->text(1) : QString();
}
