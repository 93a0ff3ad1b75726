/*
 * Fills a two-column Qt model from the records table of a SQLite file and puts it in a window. The
 * whole table is read before the view is built, and the database is closed again when reading
 * ends, so the finished window holds nothing but the model's copies.
 */
#include "stock_list.h"

#include <sqlite3.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace bench {
namespace {

// A blob starts with the record's number in bytes 0 and 1, then one byte with the name's length,
// then the name from byte 3, at most 80 bytes.
constexpr int NameOffset = 2;
constexpr int NameMax = 80;

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

bool ReadRows(const std::string& path, QStandardItemModel& model) {
  sqlite3* opened = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
  // Owned before rc is looked at, because sqlite3_open_v2 can hand back a handle even when it
  // fails, and that handle needs closing too.
  const std::unique_ptr<sqlite3, Closer> db(opened);
  sqlite3_stmt* prepared = nullptr;
  if (rc != SQLITE_OK || sqlite3_prepare_v2(opened, "SELECT data FROM records ORDER BY k0", -1,
                                            &prepared, nullptr) != SQLITE_OK)
    return false;
  // Declared after db, so it is finalized first; sqlite3_close refuses to close a connection that
  // still has a statement.
  const std::unique_ptr<sqlite3_stmt, Closer> rows(prepared);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
    const auto* record = static_cast<const unsigned char*>(sqlite3_column_blob(prepared, 0));
    // A blob needs at least 83 bytes. A NULL column has 0 bytes, so it ends here before record is
    // dereferenced.
    if (sqlite3_column_bytes(prepared, 0) <= NameOffset + NameMax) return false;
    // The low byte comes first: bytes 0x10 and 0x27 give 10000.
    const auto number = static_cast<std::int16_t>(record[0] | (record[1] << 8));
    // A length byte of 200 is cut to 80, which keeps the name within the 83 bytes checked above.
    const int nameLength = std::min<int>(record[NameOffset], NameMax);
    model.appendRow({new QStandardItem(QString::number(number)),
                     new QStandardItem(QString::fromLatin1(
                         reinterpret_cast<const char*>(record) + NameOffset + 1, nameLength))});
  }
  // The loop also ends on an error, so only SQLITE_DONE means that the rows are complete.
  return step == SQLITE_DONE;
}

}  // namespace

std::unique_ptr<QWidget> StockListOf(const std::string& path) {
  auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
  window->setWindowTitle(QStringLiteral("Records"));
  auto* model = new QStandardItemModel(0, 2, window.get());
  model->setHorizontalHeaderLabels({QStringLiteral("Number"), QStringLiteral("Name")});
  // The window owns the model, so this return frees both, along with rows read before the failure.
  if (!ReadRows(path, *model)) return nullptr;
  auto* table = new QTableView(window.get());
  table->setModel(model);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setColumnWidth(0, 80);
  auto* layout = new QVBoxLayout(window.get());
  layout->addWidget(new QLineEdit(window.get()));
  layout->addWidget(table);
  window->resize(330, 470);
  return window;
}

int StockListRows(const QWidget& window) {
  const auto* table = window.findChild<QTableView*>();
  return table == nullptr ? 0 : table->model()->rowCount();
}

}  // namespace bench
