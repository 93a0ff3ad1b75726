#include "file_characters.h"

#include "errorfile/cp1252.h"

bool FileCanHold(const QString& text) {
  for (const QChar c : text) {
    // A surrogate half stands for a character outside the code page.
    if (!cp1252::CanHold(c.unicode())) return false;
  }
  return true;
}

std::optional<std::string> ToFileBytes(const QString& text) {
  return cp1252::FromUtf8(text.toStdString());
}

QString FromFileBytes(std::string_view bytes) {
  return QString::fromStdString(cp1252::ToUtf8(bytes));
}

QValidator::State FileCharacterValidator::validate(QString& input, int& /*position*/) const {
  return FileCanHold(input) ? Acceptable : Invalid;
}
