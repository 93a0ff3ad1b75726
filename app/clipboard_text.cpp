#include "clipboard_text.h"

#include <QGuiApplication>

QString ClipboardText(QWidget* /*field*/, QClipboard::Mode mode) {
  return QGuiApplication::clipboard()->text(mode);
}
