// NameEdit: the Error Name field, one line of at most 80 characters, each
// one a name may hold (no control character). A paste comes in on one
// line, its line breaks as blanks; one holding a character the file cannot
// store is refused whole and named through Refused. A typed or composed
// one gets the platform's beep.
#pragma once

#include "app/line_field.h"

class NameEdit : public LineField {
  Q_OBJECT

 public:
  static constexpr int MaxLength = 80;

  explicit NameEdit(QWidget* parent);

 signals:
  // A paste was refused for this character.
  void Refused(char32_t character);

 protected:
  std::optional<QString> Take(const QString& pasted) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
};
