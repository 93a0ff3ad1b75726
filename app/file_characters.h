// The form's texts and the file's bytes: each character of a name or text
// field is one byte of the record (see cp1252.h), so the fields take only
// the characters the file can hold.
#pragma once

#include <QString>
#include <QValidator>
#include <optional>
#include <string>
#include <string_view>

// Whether a field may hold the character: it has a byte in the file and is
// not U+0000, which would end a text early.
bool FieldCanHold(char32_t character);

// The first character of text that a field may not hold, line breaks aside;
// none when there is none.
std::optional<char32_t> FirstRefusedCharacter(const QString& text);

// Why a paste was refused, naming the character and its code:
// "The text holds a character that an error-message file cannot store: 😀 (U+1F600)."
QString RefusedCharacterMessage(char32_t character);

// The text as the file's bytes; none when a character has no byte.
std::optional<std::string> ToFileBytes(const QString& text);

// The bytes as the form shows them; every byte has its character.
QString FromFileBytes(std::string_view bytes);

// Refuses an edit of a single-line field that would bring in a character
// the field may not hold or a line break; the field then keeps its text as
// it was.
class FileCharacterValidator : public QValidator {
  Q_OBJECT

 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};
