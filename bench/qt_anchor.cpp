// The plainest Qt Widgets program of the editor's size: the same main
// window, menu, fields, buttons and labels, built from stock classes, with
// no file, no record manager and no checks. What the editor's start-up is
// measured against.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Vellumcraft"));
  window.menuBar()->setNativeMenuBar(false);
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&New..."));
  file->addAction(QStringLiteral("&Open..."));
  file->addAction(QStringLiteral("&Close"));
  file->addSeparator();
  QObject::connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, &window,
                   &QMainWindow::close);
  QMenu* edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->addAction(QStringLiteral("&Cut\tShift+Del"));
  edit->addAction(QStringLiteral("&Copy\tShift+Ins"));
  edit->addAction(QStringLiteral("&Paste\tCtrl+Ins"));
  window.move(10, 10);
  window.resize(655, 470);

  auto* form = new QWidget(&window);
  window.setCentralWidget(form);
  auto* number = new QLineEdit(QStringLiteral("0"), form);
  number->setGeometry(120, 10, 70, 24);
  auto* name = new QLineEdit(form);
  name->setMaxLength(80);
  name->setGeometry(120, 50, 500, 24);
  auto* text = new QPlainTextEdit(form);
  text->setGeometry(120, 90, 500, 240);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  int x = 120;
  for (const char* caption : {"Save", "Load", "Clear", "Next", "Prev"}) {
    (new QPushButton(QString::fromLatin1(caption), form))->setGeometry(x, 365, 60, 30);
    x += 90;
  }
  int y = 10;
  for (const char* caption : {"Error Number :", "Error Name :", "Error Text :"}) {
    (new QLabel(QString::fromLatin1(caption), form))->setGeometry(10, y, 110, 24);
    y += 40;
  }
  window.show();
  return application.exec();
}
