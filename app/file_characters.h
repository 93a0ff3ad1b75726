// The form's texts and the file's bytes: each character of a name or text
// field is one byte of the record (see errorfile/cp1252.h), and the record
// rules (errorfile/record_rules.h) decide which characters each field takes.
#pragma once

#include <QString>
#include <QValidator>
#include <optional>
#include <string>
#include <string_view>

enum class FormField { Name, Text };

// Whether the field may hold the character; line breaks are the field's own
// business (a name shows them as blanks, a text keeps them).
bool FieldMayHold(FormField field, char32_t character);

// The first character of text that the field may not hold, line breaks
// aside; none when there is none.
std::optional<char32_t> FirstRefusedCharacter(FormField field, const QString& text);

// Why a paste was refused, naming the character and its code:
// "The text holds a character that an error-message file cannot store: 😀 (U+1F600)."
QString RefusedCharacterMessage(char32_t character);

// The text as the file's bytes; none when a character has no byte.
std::optional<std::string> ToFileBytes(const QString& text);

// The bytes as the form shows them; every byte has its character.
QString FromFileBytes(std::string_view bytes);
// The same, with control characters written as escapes (\t, \x1b): how a
// name that another program stored with one is shown.
QString VisibleFromFileBytes(std::string_view bytes);

// Refuses an edit of the name field that would bring in a character a name
// may not hold or a line break; the field then keeps its text as it was.
class FileCharacterValidator : public QValidator {
  Q_OBJECT

 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};
