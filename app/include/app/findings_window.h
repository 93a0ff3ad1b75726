// FindingsWindow: a window of its own that lists what a command found, one
// line each with where it is and what it is, under a summary: the
// problems of a refused import, each with its input line; the findings of
// Check, each with its record's number. Enter or a double click on a line
// that names a record asks the main window to load it.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/tool_window.h"

class QLabel;
class QTreeWidget;

class FindingsWindow : public ToolWindow {
  Q_OBJECT

 public:
  struct Finding {
    QString Where;
    // The record the line is about, when there is one.
    std::optional<std::int16_t> Number;
    QString What;
  };

  // whereHeading heads the first column ("Line", "Record").
  FindingsWindow(QWidget* owner, const QString& title, const QString& whereHeading);

  // Shows these lines under summary, raised and active.
  void ShowFindings(const QString& summary, const std::vector<Finding>& findings);

  QString Summary() const;
  QTreeWidget* List() const { return list_; }
  int RowCount() const;
  // The line's first and second column.
  QString WhereAt(int row) const;
  QString WhatAt(int row) const;

 signals:
  void LoadRequested(std::int16_t number);

 private:
  QLabel* summary_ = nullptr;
  QTreeWidget* list_ = nullptr;
};
