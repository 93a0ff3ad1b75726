#include <chrono>
#include <thread>

#include <QApplication>
#include <QString>

#include "platform/platform.h"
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

std::uint32_t SteadyMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool PollWithoutDispatch(unsigned /*flags*/) {
  // Nothing is dispatched, so the windows stay as they are; the sleep keeps a
  // five-second busy pause from burning a core.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return false;
}

void QuitApplication(int exitCode) {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::exit(exitCode);
}

}  // namespace

Services QtServices() {
  return Services{ShowQtMessageBox, SteadyMilliseconds, PollWithoutDispatch, QuitApplication};
}

}  // namespace platform
