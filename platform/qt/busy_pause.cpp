#include "busy_pause.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {
namespace {

// Events that would run a command or change a form: they wait.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

BusyPause& BusyPause::Instance() {
  static BusyPause pause;
  return pause;
}

bool BusyPause::Poll() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  if (!active_) Begin();
  polling_ = true;
  QElapsedTimer waited;
  waited.start();
  // Window-system input stays queued; what else comes is filtered.
  QEventLoop wait;
  QTimer::singleShot(MomentMs, &wait, &QEventLoop::quit);
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  // A quitting application ends every loop at once: the rest of the moment
  // is slept, or the caller's loop would spin.
  if (const qint64 left = MomentMs - waited.elapsed(); left > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(left));
  polling_ = false;
  if (endUnseen_) {
    endUnseen_ = false;
    WatchForTheEnd();
  }
  return true;
}

void BusyPause::Begin() {
  active_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  qApp->installEventFilter(this);
  WatchForTheEnd();
}

void BusyPause::WatchForTheEnd() {
  // Made again at once inside a poll's wait, it would keep the wait awake.
  QTimer::singleShot(0, this, [this] {
    if (polling_)
      endUnseen_ = true;
    else
      End();
  });
}

void BusyPause::End() {
  active_ = false;
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  std::vector<QPointer<QWidget>> requested;
  requested.swap(closeRequested_);
  for (const QPointer<QWidget>& window : requested) {
    if (window) window->close();
  }
}

bool BusyPause::eventFilter(QObject* watched, QEvent* event) {
  if (!active_) return false;
  if (IsInput(event->type())) return true;
  if (event->type() == QEvent::Close && watched->isWidgetType()) {
    auto* window = static_cast<QWidget*>(watched);
    if (window->isWindow()) {
      if (std::find(closeRequested_.begin(), closeRequested_.end(), window) ==
          closeRequested_.end())
        closeRequested_.emplace_back(window);
      event->ignore();
      return true;
    }
  }
  return false;
}

}  // namespace platform
