// What an input method commits to a name or text field: the characters the
// field may not hold stay out, the composition goes on, and the platform
// beeps, whichever field it is.
#pragma once

#include <QApplication>
#include <QInputMethodEvent>

#include "file_characters.h"

// Hands event to take, the field's own inputMethodEvent, without its
// committed text when the field refuses a character of it.
template <typename Take>
void TakeComposition(FormField field, QInputMethodEvent* event, Take take) {
  if (!FirstRefusedCharacter(field, event->commitString())) {
    take(event);
    return;
  }
  QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
  take(&withoutCommit);
  event->accept();
  QApplication::beep();
}
