// The plainest Qt list of an error-message file's records: one ordered
// SELECT through SQLite, each record's number and name put into a stock
// QStandardItemModel, shown by a stock QTableView under a line field, in a
// window of the Records window's size. What the Records window is measured
// against, in the benchmark's process (its opening) and as the program
// qt_list_anchor (its memory).
#pragma once

#include <QWidget>
#include <memory>
#include <string>

namespace bench {

// The window, not yet shown, with every row of the file at path; empty
// when the file cannot be read.
std::unique_ptr<QWidget> StockListOf(const std::string& path);

// How many rows the window made by StockListOf shows.
int StockListRows(const QWidget& window);

}  // namespace bench
