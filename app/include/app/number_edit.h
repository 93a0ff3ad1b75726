// NumberEdit: the Error Number field. Typing takes only digits and '+', and
// at most 5 characters; Tab and Shift+Tab leave it only while its text is a
// number from 0 to 5000, else the "Validator" box tells the range and the
// focus stays. Text that arrives otherwise (pasted, cut, set by the
// program) is checked only on Tab, and leaving the field by mouse or menu
// checks nothing. The limit is the typist's: the program shows a record's
// number whole, -32768 too.
#pragma once

#include <optional>
#include <string>

#include "app/line_field.h"

class NumberEdit : public LineField {
  Q_OBJECT

 public:
  // What typing and pasting may bring the field to.
  static constexpr int MaxLength = 5;
  // What the program may show: "-32768".
  static constexpr int LongestNumber = 6;
  static constexpr long Minimum = 0;
  static constexpr long Maximum = 5000;

  explicit NumberEdit(QWidget* parent);

  // An optional '+' and one or more digits, within Minimum and Maximum.
  static bool IsValid(const QString& text);
  // "Value is not in the range 0 to 5000."
  static std::string RangeMessage();

 protected:
  std::optional<QString> Take(const QString& pasted) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // The text that stays when what is typed replaces the selection.
  QString Kept() const;
  // Whether typed may go in: the whole new text is checked, so a pasted
  // letter makes every later keystroke a refused one until it is gone.
  bool MayType(const QString& typed) const;

  // The selection when the focus left, given back when it returns to the
  // same text: the form's reset selects its "0" so that the next key
  // replaces it, and a menu, box or dialog in between must not undo that.
  struct KeptSelection {
    QString text;
    int start;
    int length;
  };
  std::optional<KeptSelection> kept_;
};
