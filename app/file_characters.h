// The form's texts and the file's bytes: each character of a name or text
// field is one byte of the record (see cp1252.h), so the fields take only
// the characters the file can hold.
#pragma once

#include <QString>
#include <QValidator>
#include <optional>
#include <string>
#include <string_view>

// Whether every character of text has a byte in the file.
bool FileCanHold(const QString& text);

// The text as the file's bytes; none when a character has no byte.
std::optional<std::string> ToFileBytes(const QString& text);

// The bytes as the form shows them; every byte has its character.
QString FromFileBytes(std::string_view bytes);

// Refuses an edit of a single-line field that would bring in a character
// the file cannot hold; the field then keeps its text as it was.
class FileCharacterValidator : public QValidator {
  Q_OBJECT

 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};
