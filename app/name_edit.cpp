/*
 * Checks the text of a one-line name against what the file can store, on each way in. Typed keys
 * are checked before QLineEdit sees them, compositions go through TakeComposition, and LineField
 * calls Take for a paste. All of them ask about FormField::Name.
 */
#include "app/name_edit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "field_composition.h"
#include "file_characters.h"

namespace {

// What a one-line field shows of a pasted text: each line break a blank.
QString OnOneLine(QString text) {
  // Pairs go first: "a\r\nb" becomes "a b", where the loop alone would leave two blanks.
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

NameEdit::NameEdit(QWidget* parent) : LineField(parent) {
  setMaxLength(MaxLength);
  setValidator(new FileCharacterValidator(this));
}

// Line breaks turn into blanks before the check, so they are not refused as control characters.
// The text may still be longer than MaxLength; QLineEdit cuts it on insertion.
std::optional<QString> NameEdit::Take(const QString& pasted) {
  QString text = OnOneLine(pasted);
  if (const std::optional<char32_t> refused = FirstRefusedCharacter(FormField::Name, text)) {
    emit Refused(*refused);
    return std::nullopt;
  }
  return text;
}

void NameEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  // Keys that edit or move (Backspace, Return, Esc, ...) and Ctrl's
  // shortcuts bring control characters too, but insert none.
  const bool inserting = !typed.isEmpty() && !IsEditingKey(event->key()) &&
                         (event->modifiers() & Qt::ControlModifier) == 0;
  // A refused key stops before the base class, so it replaces no selection and adds no undo step.
  // Ctrl+V does not count as inserting and goes on to LineField's paste.
  if (inserting && FirstRefusedCharacter(FormField::Name, typed)) {
    event->accept();
    QApplication::beep();
    return;
  }
  LineField::keyPressEvent(event);
}

void NameEdit::inputMethodEvent(QInputMethodEvent* event) {
  TakeComposition(FormField::Name, event,
                  [this](QInputMethodEvent* taken) { QLineEdit::inputMethodEvent(taken); });
}
