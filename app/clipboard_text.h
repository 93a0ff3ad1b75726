// The clipboard's text for a paste into a field of the form: one read, and
// a short one. On X11 a program owns the clipboard and is asked for its
// text; Qt asks it several times and waits 5 s for each answer with the
// window frozen, so an owner that has stopped (kill -STOP) held the window
// for some 15 s a paste. Here one request goes out on a connection of its
// own, the windows are drawn and input is held (the busy pause) while it
// waits, and after OwnerAnswersWithinMs the paste is given up with a word.
#pragma once

#include <QClipboard>
#include <QString>

class QWidget;

// How long a paste waits for the clipboard's owner.
inline constexpr int OwnerAnswersWithinMs = 1000;

// The text of the clipboard (or of the selection, a middle click's) for a
// paste into field; empty when there is none, or when the owner did not
// answer in time, which an Information box over field's window then says.
QString ClipboardText(QWidget* field, QClipboard::Mode mode);
