// The plainest Qt Widgets program of the editor's size: the same main
// window, menu, fields, buttons and labels, built from stock classes, with
// no file, no record manager and no checks. What the editor's start-up is
// measured against. File > Open shows a stock file dialog as the editor's
// does, and Load shows the record given on the command line
// (qt_anchor NUMBER NAME TEXT), as the editor shows one it has read: what
// the editor's memory with a file open and a record shown is measured
// against.
#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string_view>

namespace {

// The editor's dialog names icons and types from the names alone; so does
// this one, or reading each file's type would weigh on this side only.
class NameOnlyIcons : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    return QFileIconProvider::icon(info.isDir() ? Folder : File);
  }
  QString type(const QFileInfo& info) const override {
    return info.isDir() ? QStringLiteral("Folder")
                        : info.suffix().toUpper() + QStringLiteral(" File");
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Vellumcraft"));
  window.menuBar()->setNativeMenuBar(false);
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&New..."));
  NameOnlyIcons icons;
  QObject::connect(file->addAction(QStringLiteral("&Open...")), &QAction::triggered, &window,
                   [&window, &icons] {
                     QFileDialog dialog(&window, QStringLiteral("File Open"), QString(),
                                        QStringLiteral("*.ERR"));
                     dialog.setOption(QFileDialog::DontUseNativeDialog);
                     dialog.setIconProvider(&icons);
                     dialog.setFileMode(QFileDialog::ExistingFile);
                     dialog.exec();
                   });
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
  form->setFocusPolicy(Qt::NoFocus);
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
  text->setTabChangesFocus(true);
  int x = 120;
  QPushButton* load = nullptr;
  for (const char* caption : {"Save", "Load", "Clear", "Next", "Prev"}) {
    auto* button = new QPushButton(QString::fromLatin1(caption), form);
    button->setGeometry(x, 365, 60, 30);
    if (std::string_view(caption) == "Load") load = button;
    x += 90;
  }
  if (arguments.size() == 4) {
    QObject::connect(load, &QPushButton::clicked, form, [=] {
      if (number->text() != arguments[1]) return;
      name->setText(arguments[2]);
      text->setPlainText(arguments[3]);
    });
  }
  int y = 10;
  for (const char* caption : {"Error Number :", "Error Name :", "Error Text :"}) {
    (new QLabel(QString::fromLatin1(caption), form))->setGeometry(10, y, 110, 24);
    y += 40;
  }
  // As in the editor, no field has the focus until the first Tab.
  window.setFocus(Qt::OtherFocusReason);
  window.show();
  return application.exec();
}
