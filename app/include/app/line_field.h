// LineField: a one-line field of the form whose pastes, whichever way they
// come (the keys, the Edit menu, the context menu, a middle click), read
// the clipboard once and go in as an undo step of their own, as Qt's own
// paste does; the field decides what of a paste it takes.
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <optional>

class LineField : public QLineEdit {
  Q_OBJECT

 public:
  explicit LineField(QWidget* parent);

  // Pastes the clipboard's text at the caret, over the selection.
  void PasteFrom(QClipboard::Mode mode = QClipboard::Clipboard);

 protected:
  // What of pasted goes in; none refuses the paste whole.
  virtual std::optional<QString> Take(const QString& pasted) = 0;

  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Closes the undo step being added to: QLineEdit does so when the cursor
  // moves, and offers no other way in.
  void CloseUndoStep();
};
