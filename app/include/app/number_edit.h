// NumberEdit: the Error Number field. Typing takes only digits and '+';
// Tab and Shift+Tab leave it only while its text is a number from 0 to
// 5000, else the "Validator" box tells the range and the focus stays.
// Text that arrives otherwise (pasted, cut, set by the program) is checked
// only on Tab, and leaving the field by mouse or menu checks nothing.
#pragma once

#include <QLineEdit>
#include <optional>
#include <string>

class NumberEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int MaxLength = 5;
  static constexpr long Minimum = 0;
  static constexpr long Maximum = 5000;

  explicit NumberEdit(QWidget* parent);

  // An optional '+' and one or more digits, within Minimum and Maximum.
  static bool IsValid(const QString& text);
  // "Value is not in the range 0 to 5000."
  static std::string RangeMessage();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // The selection when the focus left, given back when it returns to the
  // same text: the form's reset selects its "0" so that the next key
  // replaces it, and a menu, box or dialog in between must not undo that.
  struct KeptSelection {
    QString text;
    int start;
    int length;
  };
  std::optional<KeptSelection> kept_;

  struct EditState {
    QString text;
    int cursor;
    int selectionStart;
    int selectionLength;
    bool modified;
  };
  EditState Capture() const;
  // Puts back the state before a refused keystroke, change mark included.
  void RefuseUnless(const EditState& before);
};
