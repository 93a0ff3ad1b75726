// The clipboard's text for a paste into a field of the form: one read.
#pragma once

#include <QClipboard>
#include <QString>

class QWidget;

// The text of the clipboard (or of the selection, a middle click's), read
// for field; empty when there is none.
QString ClipboardText(QWidget* field, QClipboard::Mode mode);
