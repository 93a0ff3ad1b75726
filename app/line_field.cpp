/*
 * Routes the field's pastes through PasteFrom, which lets the derived class's Take choose what
 * goes in and inserts it between two CloseUndoStep calls. The key, middle-button and context-menu
 * handlers divert a paste there before QLineEdit can do its own. Other keys and mouse releases go
 * on to QLineEdit.
 */
#include "app/line_field.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "clipboard_text.h"
#include "edit_menu.h"

LineField::LineField(QWidget* parent) : QLineEdit(parent) {}

void LineField::PasteFrom(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString pasted = ClipboardText(this, mode);
  if (pasted.isEmpty()) return;
  const std::optional<QString> taken = Take(pasted);
  // A refused paste and one cut to nothing both end here, with the selection and the undo history
  // untouched.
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
    // At the start a step back would not move the cursor, so the step forward comes first.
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
  MakeEditMenu(this, {isReadOnly(), isUndoAvailable(), isRedoAvailable(), hasSelectedText(),
                      text().isEmpty(), [this] { undo(); }, [this] { redo(); }, [this] { cut(); },
                      [this] { copy(); }, [this] { PasteFrom(); },
                      [this] {
                        // With nothing selected, del() would take the character after the caret.
                        if (hasSelectedText()) del();
                      },
                      [this] { selectAll(); }})
      ->popup(event->globalPos());
}
