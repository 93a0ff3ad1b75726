#include "app/number_edit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>

#include "platform/platform.h"

namespace {

bool IsAccepted(QChar c) {
  return (c >= u'0' && c <= u'9') || c == u'+';
}

bool HasOnlyAccepted(const QString& text) {
  for (const QChar c : text) {
    if (!IsAccepted(c)) return false;
  }
  return true;
}

// Backspace and Ctrl shortcuts such as paste type nothing; only printing
// characters count as typed.
bool IsTyped(const QKeyEvent& event) {
  const QString text = event.text();
  const Qt::KeyboardModifiers chord = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  if (text.isEmpty() || chord == Qt::ControlModifier) return false;
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

}  // namespace

NumberEdit::NumberEdit(QWidget* parent) : LineField(parent) {
  // Typing and pasting keep to MaxLength themselves.
  setMaxLength(LongestNumber);
  // A drop would bring text past both.
  setAcceptDrops(false);
}

bool NumberEdit::IsValid(const QString& text) {
  qsizetype i = 0;
  if (i < text.size() && text[i] == u'+') ++i;
  if (i == text.size()) return false;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i].unicode() - u'0');
    if (value > Maximum) return false;
  }
  return value >= Minimum;
}

std::string NumberEdit::RangeMessage() {
  char message[64];
  std::snprintf(message, sizeof message, "Value is not in the range %ld to %ld.", Minimum, Maximum);
  return message;
}

bool NumberEdit::event(QEvent* event) {
  // Tab reaches event() before keyPressEvent: this is where focus would move.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool focusKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (focusKey && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0 &&
        !IsValid(text())) {
      key->accept();
      // No owner: the main window stays usable while the box is up.
      platform::MessageBox(nullptr, RangeMessage(), "Validator",
                           platform::MB_OK | platform::MB_ICONEXCLAMATION);
      return true;
    }
  }
  return QLineEdit::event(event);
}

QString NumberEdit::Kept() const {
  QString kept = text();
  if (hasSelectedText()) kept.remove(selectionStart(), selectedText().size());
  return kept;
}

bool NumberEdit::MayType(const QString& typed) const {
  const QString kept = Kept();
  return HasOnlyAccepted(typed) && HasOnlyAccepted(kept) && kept.size() + typed.size() <= MaxLength;
}

std::optional<QString> NumberEdit::Take(const QString& pasted) {
  // Pasted text is not checked, only cut where the field is full.
  return pasted.left(std::max<qsizetype>(0, MaxLength - Kept().size()));
}

void NumberEdit::keyPressEvent(QKeyEvent* event) {
  // Refused before it goes in, so the field's history stays as it was.
  if (IsTyped(*event) && !MayType(event->text())) {
    event->accept();
    return;
  }
  LineField::keyPressEvent(event);
}

void NumberEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (event->commitString().isEmpty() || MayType(event->commitString())) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
  QLineEdit::inputMethodEvent(&withoutCommit);
  event->accept();
}

void NumberEdit::focusOutEvent(QFocusEvent* event) {
  kept_.reset();
  if (hasSelectedText())
    kept_ = KeptSelection{text(), selectionStart(), static_cast<int>(selectedText().size())};
  QLineEdit::focusOutEvent(event);
}

void NumberEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A click places the caret afterwards, and Tab selects everything anyway.
  if (kept_ && kept_->text == text() && !hasSelectedText())
    setSelection(kept_->start, kept_->length);
  kept_.reset();
}
