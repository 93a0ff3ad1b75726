#include "platform/qt_services.h"

#include <QApplication>
#include <QString>

#include "busy_pause.h"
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

bool PollKeepingWindowsAlive(unsigned flags) {
  // The poll's wait is its moment of sleep: the pause spins no core. With
  // no windows to keep, the plain poll sleeps instead.
  if (BusyPause::Instance().Poll()) return false;
  return DefaultServices().peekMessage(flags);
}

void QuitApplication(int exitCode) {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::exit(exitCode);
}

}  // namespace

Services QtServices() {
  // The clock needs nothing of Qt: the plain one is kept.
  Services services = DefaultServices();
  services.messageBox = ShowQtMessageBox;
  services.peekMessage = PollKeepingWindowsAlive;
  services.postQuitMessage = QuitApplication;
  return services;
}

void UseQtServices() {
  InstallServices(QtServices());
}

}  // namespace platform
