// NameEdit: the Error Name field, one line of at most 80 characters, each
// one a name may hold (no control character). A paste (keys, Edit menu, context menu or middle
// click) comes in on one line, its line breaks as blanks; one holding a
// character the file cannot store is refused whole and named through
// Refused. A typed or composed one gets the platform's beep.
#pragma once

#include <QClipboard>
#include <QLineEdit>

class NameEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int MaxLength = 80;

  explicit NameEdit(QWidget* parent);

  // Pastes the clipboard's text at the caret, over the selection.
  void PasteFrom(QClipboard::Mode mode = QClipboard::Clipboard);

 signals:
  // A paste was refused for this character.
  void Refused(char32_t character);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};
