#include "app/line_field.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "clipboard_text.h"

LineField::LineField(QWidget* parent) : QLineEdit(parent) {}

void LineField::PasteFrom(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString pasted = ClipboardText(this, mode);
  if (pasted.isEmpty()) return;
  const std::optional<QString> taken = Take(pasted);
  if (!taken || taken->isEmpty()) return;
  CloseUndoStep();
  insert(*taken);
  CloseUndoStep();
}

void LineField::CloseUndoStep() {
  if (text().isEmpty()) return;
  // There and back, keeping a selection as it was.
  const bool mark = hasSelectedText();
  if (cursorPosition() > 0) {
    cursorBackward(mark);
    cursorForward(mark);
  } else {
    cursorForward(mark);
    cursorBackward(mark);
  }
}

void LineField::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    PasteFrom();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void LineField::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    event->accept();
    deselect();
    PasteFrom(QClipboard::Selection);
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void LineField::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The standard Paste would take the clipboard as it is. Its item has no
  // name of its own: it is known by its text, "&Paste" and the keys.
  for (QAction* item : menu->actions()) {
    if (!item->text().startsWith(QLineEdit::tr("&Paste"))) continue;
    disconnect(item, &QAction::triggered, nullptr, nullptr);
    connect(item, &QAction::triggered, this, [this] { PasteFrom(); });
  }
  menu->popup(event->globalPos());
}
