// qt_list_anchor FILE: the plainest Qt program that lists an error-message
// file's records (stock_list.h), for the Records window's memory to be
// measured against.
#include <QApplication>
#include <cstdio>

#include "stock_list.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: qt_list_anchor FILE\n", stderr);
    return 2;
  }
  const std::unique_ptr<QWidget> window = bench::StockListOf(argv[1]);
  if (!window) return 1;
  window->show();
  return application.exec();
}
