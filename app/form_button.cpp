/*
 * Sets up a push button without default status that passes arrow keys on to its parent widget.
 */
#include "form_button.h"

#include <QKeyEvent>

FormButton::FormButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  // Ordinary push buttons: Enter presses none of them.
  setAutoDefault(false);
  setDefault(false);
}

void FormButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      // The base class would move the focus on these keys.
      event->ignore();
      return;
    default:
      QPushButton::keyPressEvent(event);
  }
}
