#include "app/tab_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "clipboard_text.h"
#include "edit_menu.h"
#include "field_composition.h"
#include "file_characters.h"

namespace {

bool IsLineBreak(QChar c) {
  return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n';
}

// Keys whose text inserts nothing: they edit, move or leave.
bool InsertsNothing(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return true;
    default:
      return event.text().isEmpty() || (event.modifiers() & Qt::ControlModifier) != 0;
  }
}

// Each CR LF pair, CR and LF as the one line break that the field makes of it.
QString OneBreakEach(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

}  // namespace

TabEdit::TabEdit(QWidget* parent) : QPlainTextEdit(parent) {
  document()->firstBlock().layout()->setCacheEnabled(true);
  // Emitted before the document's layout hears of the change.
  connect(document(), &QTextDocument::contentsChange, this,
          [this](int position, int /*removed*/, int added) {
            CacheLayouts(position, added);
            EnforceLimits(position, added);
          });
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

void TabEdit::ShowText(const QString& text) {
  QTextDocument* doc = document();
  // A composition under way lives in its block's layout, which only a new
  // document drops.
  for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
    if (!block.layout()->preeditAreaText().isEmpty()) {
      setPlainText(text);
      return;
    }
  }
  const bool undo = doc->isUndoRedoEnabled();
  const bool hadSelection = textCursor().hasSelection();
  // Turning it off empties the history, and nothing of this goes in.
  doc->setUndoRedoEnabled(false);
  // Replaced in place inside one edit block, where the cursor's moves lay
  // nothing out, and with no pass to reset the format: the text is laid out
  // once, when the caret goes to the start.
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  cursor.setPosition(0);
  cursor.setPosition(Length(), QTextCursor::KeepAnchor);
  cursor.insertText(text);
  cursor.endEditBlock();
  doc->setUndoRedoEnabled(undo);
  doc->setModified(false);
  if (text.isEmpty() && !hadSelection) {
    // The caret is at the start already, with no selection to repaint.
    ensureCursorVisible();
  } else {
    // Unlike setTextCursor, leaves the caret's blink as it was.
    moveCursor(QTextCursor::Start);
  }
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
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    PasteFrom();
    return;
  }
  if (InsertsNothing(*event)) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  const QString typed = event->text();
  if (FirstRefusedCharacter(FormField::Text, typed)) {
    event->accept();
    QApplication::beep();
    return;
  }
  if (typed.size() > Room()) {
    event->accept();
    return;
  }
  if (!stepAfterPaste_) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  stepAfterPaste_ = false;
  QTextCursor step(document());
  step.beginEditBlock();
  QPlainTextEdit::keyPressEvent(event);
  step.endEditBlock();
}

void TabEdit::inputMethodEvent(QInputMethodEvent* event) {
  TakeComposition(FormField::Text, event, [this](QInputMethodEvent* taken) {
    const int room = std::max(0, Room());
    if (taken->commitString().size() <= room) {
      QPlainTextEdit::inputMethodEvent(taken);
      return;
    }
    QInputMethodEvent cut(taken->preeditString(), taken->attributes());
    cut.setCommitString(taken->commitString().left(room), taken->replacementStart(),
                        taken->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    taken->accept();
  });
}

int TabEdit::Room() const {
  const QTextCursor cursor = textCursor();
  return MaxLength - (Length() - (cursor.selectionEnd() - cursor.selectionStart()));
}

void TabEdit::PasteFrom(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  InsertPasted(ClipboardText(this, mode));
}

void TabEdit::insertFromMimeData(const QMimeData* source) {
  // One read, and the data is not touched again: a drag's source may answer
  // once and go.
  if (source != nullptr) InsertPasted(source->text());
}

void TabEdit::InsertPasted(const QString& pasted) {
  if (pasted.isEmpty()) return;
  if (const std::optional<char32_t> refused = FirstRefusedCharacter(FormField::Text, pasted)) {
    emit Refused(*refused);
    return;
  }
  const QString text = OneBreakEach(pasted).left(std::max(0, Room()));
  if (text.isEmpty()) return;
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
  stepAfterPaste_ = true;
}

void TabEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
      !isReadOnly()) {
    event->accept();
    setTextCursor(cursorForPosition(event->position().toPoint()));
    PasteFrom(QClipboard::Selection);
    return;
  }
  QPlainTextEdit::mouseReleaseEvent(event);
}

void TabEdit::contextMenuEvent(QContextMenuEvent* event) {
  const QTextDocument* doc = document();
  MakeEditMenu(this,
               {isReadOnly(), doc->isUndoAvailable(), doc->isRedoAvailable(),
                textCursor().hasSelection(), doc->isEmpty(), [this] { undo(); }, [this] { redo(); },
                [this] { cut(); }, [this] { copy(); }, [this] { PasteFrom(); },
                [this] {
                  QTextCursor cursor = textCursor();
                  cursor.removeSelectedText();
                },
                [this] { selectAll(); }})
      ->popup(event->globalPos());
}

void TabEdit::CacheLayouts(int position, int added) {
  const QTextDocument* doc = document();
  const QTextBlock last = doc->findBlock(position + added);
  for (QTextBlock block = doc->findBlock(position); block.isValid(); block = block.next()) {
    block.layout()->setCacheEnabled(true);
    if (block == last) break;
  }
}

void TabEdit::EnforceLimits(int position, int added) {
  if (enforcing_ || added <= 0) return;
  QTextDocument* doc = document();
  // The change may be reported past the end (the final separator).
  const int end = std::clamp(position + added, 0, Length());
  const int begin = std::clamp(position, 0, end);
  // One copy of the text: characterAt searches the document for each one.
  const QString text = doc->toRawText();
  std::vector<int> refused;
  for (int i = end - 1; i >= begin; --i) {
    const QChar c = text[i];
    if (!IsLineBreak(c) && !FieldMayHold(FormField::Text, c.unicode())) refused.push_back(i);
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
