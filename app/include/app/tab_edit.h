// TabEdit: the Error Text field. Tab, with any modifier, moves the focus
// to the next control, or to the previous one while Shift is down at that
// moment; no tab character enters the text. The field holds at most 900
// characters, each one the file can hold, whether typed, pasted, dropped
// or composed by an input method: what would go past the limit is cut
// before it goes in, so that undo and redo only ever meet texts the field
// held. A paste, whichever way it comes, reads the clipboard once and is an
// undo step of its own.
#pragma once

#include <QClipboard>
#include <QPlainTextEdit>

class TabEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int MaxLength = 900;

  explicit TabEdit(QWidget* parent);

  // The text with each line break as '\n' and every other character as the
  // field holds it (a no-break space stays one).
  QString Text() const;
  // Characters in the field, each line break counting as one.
  int Length() const;
  // Shows text as setPlainText does (unchanged, no undo, the cursor and the
  // view at the start), laying it out once instead of three times.
  void ShowText(const QString& text);
  // Pastes the clipboard's text at the caret, over the selection.
  void PasteFrom(QClipboard::Mode mode = QClipboard::Clipboard);

 signals:
  // A paste was refused for this character; a typed one gets a beep.
  void Refused(char32_t character);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // How many characters may still go in over the selection.
  int Room() const;
  // A paste or a drop: refused whole for a character the field may not
  // hold, else cut to the room left, in an undo step of its own.
  void InsertPasted(const QString& pasted);

  // Keeps the shaped glyphs of the changed blocks after their layout, which
  // would otherwise shape them again to place the cursor and to paint.
  void CacheLayouts(int position, int added);
  // Whatever way an edit came in, what the field cannot take is taken out
  // again before anyone reads the text.
  void EnforceLimits(int position, int added);
  bool enforcing_ = false;
  // Qt adds a typed character to the step before it when that step ends in
  // an insertion; the first key typed after a paste starts one of its own.
  bool stepAfterPaste_ = false;
};
