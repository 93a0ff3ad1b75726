#include "platform/qt_services.h"

#include <QApplication>
#include <QString>

#include "qt_message_box.h"

namespace platform {
namespace {

int ShowQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                     unsigned style) {
  // Without a widget application there is no one to ask.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
  LegacyMessageBox box(owner, QString::fromStdString(text), QString::fromStdString(caption), style);
  return box.Run();
}

void QuitApplication(int exitCode) {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::exit(exitCode);
}

}  // namespace

Services QtServices() {
  // The clock and the poll need nothing of Qt: the plain ones are kept.
  Services services = DefaultServices();
  services.messageBox = ShowQtMessageBox;
  services.postQuitMessage = QuitApplication;
  return services;
}

void UseQtServices() {
  InstallServices(QtServices());
}

}  // namespace platform
