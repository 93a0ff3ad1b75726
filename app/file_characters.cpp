/*
 * Checks and converts text between the form's QString and the record's cp1252 bytes.
 * ForEachCharacter walks a text by whole code points, and both the paste check and the name
 * validator run on it with FieldMayHold as the rule for one character. They differ on line breaks:
 * FirstRefusedCharacter lets them pass, the validator refuses them.
 */
#include "file_characters.h"

#include <QStringView>

#include "errorfile/cp1252.h"
#include "errorfile/record_rules.h"
#include "errorfile/visible_text.h"

namespace {

bool IsLineBreak(char32_t c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// Calls visit with each character of text, a surrogate pair as one; a lone
// half as itself, which no field holds. Stops when visit answers false.
template <typename Visit>
void ForEachCharacter(const QString& text, Visit visit) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    // The bound is tested before text[i + 1] is read. 😀 is the pair D83D DE00: it is visited once
    // as U+1F600, and the extra step of i skips its second half.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    if (!visit(c)) return;
  }
}

}  // namespace

bool FieldMayHold(FormField field, char32_t character) {
  return field == FormField::Name ? RecordRules::NameMayHold(character)
                                  : RecordRules::TextMayHold(character);
}

std::optional<char32_t> FirstRefusedCharacter(FormField field, const QString& text) {
  std::optional<char32_t> refused;
  ForEachCharacter(text, [&](char32_t c) {
    if (IsLineBreak(c) || FieldMayHold(field, c)) return true;
    refused = c;
    return false;
  });
  return refused;
}

QString RefusedCharacterMessage(char32_t character) {
  return QStringLiteral("The text holds a character that an error-message file cannot store: ") +
         QString::fromStdString(RecordRules::CharacterName(character)) + u'.';
}

std::optional<std::string> ToFileBytes(const QString& text) {
  return cp1252::FromUtf8(text.toStdString());
}

QString FromFileBytes(std::string_view bytes) {
  return QString::fromStdString(cp1252::ToUtf8(bytes));
}

QString VisibleFromFileBytes(std::string_view bytes) {
  return QString::fromStdString(Visible(cp1252::ToUtf8(bytes)));
}

QValidator::State FileCharacterValidator::validate(QString& input, int& /*position*/) const {
  // An empty input visits nothing and stays Acceptable. Intermediate is not used, so an edit is
  // either taken whole or refused.
  bool holds = true;
  ForEachCharacter(input, [&holds](char32_t c) {
    holds = !IsLineBreak(c) && FieldMayHold(FormField::Name, c);
    return holds;
  });
  return holds ? Acceptable : Invalid;
}
