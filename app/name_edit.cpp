#include "app/name_edit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "field_composition.h"
#include "file_characters.h"

namespace {

// What a one-line field shows of a pasted text: each line break a blank.
QString OnOneLine(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : text) {
    if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
      c = u' ';
  }
  return text;
}

bool IsEditingKey(int key) {
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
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
  if (const std::optional<char32_t> refused = FirstRefusedCharacter(FormField::Name, text)) {
    emit Refused(*refused);
    return;
  }
  insert(text);
}

void NameEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    PasteFrom();
    return;
  }
  const QString typed = event->text();
  // Keys that edit or move (Backspace, Return, Esc, ...) and Ctrl's
  // shortcuts bring control characters too, but insert none.
  const bool inserting = !typed.isEmpty() && !IsEditingKey(event->key()) &&
                         (event->modifiers() & Qt::ControlModifier) == 0;
  if (inserting && FirstRefusedCharacter(FormField::Name, typed)) {
    event->accept();
    QApplication::beep();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void NameEdit::inputMethodEvent(QInputMethodEvent* event) {
  TakeComposition(FormField::Name, event,
                  [this](QInputMethodEvent* taken) { QLineEdit::inputMethodEvent(taken); });
}

void NameEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    event->accept();
    deselect();
    PasteFrom(QClipboard::Selection);
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void NameEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The standard Paste would refuse a bad paste without a word.
  if (auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
    disconnect(paste, &QAction::triggered, nullptr, nullptr);
    connect(paste, &QAction::triggered, this, [this] { PasteFrom(); });
  }
  menu->popup(event->globalPos());
}
