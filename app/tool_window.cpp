/*
 * A top-level window kept by another widget: it opens beside its owner, closes on a plain Escape,
 * and is announced to assistive tools as a window through a factory installed once per process.
 */
#include "app/tool_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>

namespace {

QAccessibleInterface* AsWindow(const QString& className, QObject* object) {
  // Asked for each class of the object, most derived first.
  if (className != QLatin1StringView(ToolWindow::staticMetaObject.className()) ||
      !object->isWidgetType())
    return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

ToolWindow::ToolWindow(QWidget* owner, const QString& title) : QWidget(owner, Qt::Window) {
  static const bool installed = [] {
    QAccessible::installFactory(AsWindow);
    return true;
  }();
  (void)installed;
  setWindowTitle(title);
  setAttribute(Qt::WA_QuitOnClose, false);
  if (owner != nullptr) {
    // QRect::right() is the last column inside: an owner at 0 and 800 wide gives 799, so this
    // window starts at 809.
    const QRect main = owner->frameGeometry();
    move(main.right() + 10, main.top());
  }
}

bool ToolWindow::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      close();
      return true;
    }
  }
  return QWidget::event(event);
}
