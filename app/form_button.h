// FormButton: a push button of the form. Each control is a group of its
// own, so the arrow keys never move the focus to another button.
#pragma once

#include <QPushButton>

class FormButton : public QPushButton {
  Q_OBJECT

 public:
  FormButton(const QString& text, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
