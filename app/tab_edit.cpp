#include "app/tab_edit.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <vector>

#include "app/file_characters.h"

namespace {

bool IsLineBreak(QChar c) {
  return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n';
}

// Line breaks come in as separators and are stored as blanks.
bool FieldCanHold(const QString& text) {
  for (const QChar c : text) {
    if (!IsLineBreak(c) && c != u'\r' && !FileCanHold(QString(c))) return false;
  }
  return true;
}

}  // namespace

TabEdit::TabEdit(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this,
          [this](int position, int /*removed*/, int added) { EnforceLimits(position, added); });
}

QString TabEdit::Text() const {
  // toPlainText would turn a no-break space into a blank.
  QString text = document()->toRawText();
  for (QChar& c : text) {
    if (IsLineBreak(c)) c = u'\n';
  }
  return text;
}

int TabEdit::Length() const {
  return document()->characterCount() - 1;
}

bool TabEdit::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      // Shift as the keyboard holds it now, not as the event recorded it.
      const bool shift = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
      key->accept();
      QWidget::focusNextPrevChild(!shift);
      return true;
    }
  }
  return QPlainTextEdit::event(event);
}

void TabEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  if (!typed.isEmpty() && !FieldCanHold(typed)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TabEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (FieldCanHold(event->commitString())) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  // The composition goes on; only the refused characters stay out.
  QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
  QPlainTextEdit::inputMethodEvent(&withoutCommit);
  event->accept();
}

void TabEdit::insertFromMimeData(const QMimeData* source) {
  // A paste with a character the file cannot hold is refused whole.
  if (source != nullptr && source->hasText() && !FieldCanHold(source->text())) return;
  QPlainTextEdit::insertFromMimeData(source);
}

void TabEdit::EnforceLimits(int position, int added) {
  if (enforcing_ || added <= 0) return;
  QTextDocument* doc = document();
  // The change may be reported past the end (the final separator).
  const int end = std::clamp(position + added, 0, Length());
  const int begin = std::clamp(position, 0, end);
  std::vector<int> refused;
  for (int i = end - 1; i >= begin; --i) {
    const QChar c = doc->characterAt(i);
    if (!IsLineBreak(c) && !FileCanHold(QString(c))) refused.push_back(i);
  }
  const int excess = Length() - static_cast<int>(refused.size()) - MaxLength;
  if (refused.empty() && excess <= 0) return;

  enforcing_ = true;
  QTextCursor cursor(doc);
  // One step with the edit, so that undo takes both back together.
  cursor.joinPreviousEditBlock();
  for (const int i : refused) {
    cursor.setPosition(i);
    cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  if (excess > 0) {
    const int kept = end - static_cast<int>(refused.size());
    int from = std::max(begin, kept - excess);
    // A pair of surrogates goes or stays together.
    if (from > 0 && doc->characterAt(from).isLowSurrogate()) --from;
    cursor.setPosition(from);
    cursor.setPosition(kept, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  cursor.endEditBlock();
  enforcing_ = false;
}
