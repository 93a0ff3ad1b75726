/*
 * Keeps the name to one line of characters the file can store, by two routes. Typed keys are
 * tested one by one and a bad one is answered with a beep; the paste key, the middle click and the
 * context menu all end in PasteFrom, which takes the clipboard's text or emits Refused and inserts
 * nothing. The validator stands behind both.
 */
#include "app/name_edit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "file_characters.h"

namespace {

// What a one-line field shows of a pasted text: each line break a blank.
QString OnOneLine(QString text) {
  // The pair goes first, so that "a\r\nb" becomes "a b" with one blank, not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : text) {
    if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
      c = u' ';
  }
  return text;
}

}  // namespace

NameEdit::NameEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(MaxLength);
  setValidator(new FileCharacterValidator(this));
}

void NameEdit::PasteFrom(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  // One read of the clipboard: its owner may answer once and go.
  const QString text = OnOneLine(QGuiApplication::clipboard()->text(mode));
  if (text.isEmpty()) return;
  if (const std::optional<char32_t> refused = FirstRefusedCharacter(text)) {
    emit Refused(*refused);
    return;
  }
  // The maximum length cuts what does not fit: with 78 characters and no selection, a paste of
  // five keeps its first two.
  insert(text);
}

void NameEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    PasteFrom();
    return;
  }
  const QString typed = event->text();
  // Control characters and Ctrl chords go on to the base class, so Backspace and the shortcuts
  // still work.
  const bool printing = !typed.isEmpty() && typed.front().unicode() >= 0x20 &&
                        typed.front().unicode() != 0x7F &&
                        (event->modifiers() & Qt::ControlModifier) == 0;
  if (printing && FirstRefusedCharacter(typed)) {
    event->accept();
    QApplication::beep();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void NameEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    event->accept();
    // Without this, insert would replace the selection instead of adding at the caret.
    deselect();
    PasteFrom(QClipboard::Selection);
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void NameEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // popup returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The standard Paste would refuse a bad paste without a word.
  if (auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
    // The action's own connection must go first, or one click would paste twice.
    disconnect(paste, &QAction::triggered, nullptr, nullptr);
    connect(paste, &QAction::triggered, this, [this] { PasteFrom(); });
  }
  menu->popup(event->globalPos());
}
