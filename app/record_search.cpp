/*
 * Folds file bytes through a 256-entry table, so that a search is a plain byte comparison. What
 * the user typed is turned into the file's bytes and folded by the same table as the records; both
 * sides must have gone through it before they are compared.
 */
#include "record_search.h"

#include <QStringList>
#include <array>

#include "errorfile/cp1252.h"
#include "file_characters.h"

namespace {

// For each byte, the byte of its folded character: NFD's base letter in
// small form, when that is one character the file holds; else the byte's
// own small form.
std::array<char, 256> MakeFoldTable() {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    table[byte] = static_cast<char>(byte);
    const char32_t c = cp1252::CharacterOf(byte);
    QString folded = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    folded.removeIf([](QChar q) { return q.category() == QChar::Mark_NonSpacing; });
    folded = folded.toLower();
    // É is byte C9: it decomposes to E and an accent, the accent is dropped, E becomes e, and C9
    // maps to 65. A character that leaves none or several keeps its own byte.
    if (folded.size() != 1) continue;
    if (const std::optional<std::uint8_t> plain = cp1252::ByteOf(folded[0].unicode()))
      table[byte] = static_cast<char>(*plain);
  }
  return table;
}

const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = MakeFoldTable();
  return table;
}

}  // namespace

void AppendFolded(std::string& folded, std::string_view bytes) {
  const std::array<char, 256>& table = FoldTable();
  const std::size_t start = folded.size();
  // The resize may move the storage, so bytes must not be a view into folded.
  folded.resize(start + bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    folded[start + i] = table[static_cast<std::uint8_t>(bytes[i])];
}

std::string FoldForSearch(std::string_view bytes) {
  std::string folded;
  AppendFolded(folded, bytes);
  return folded;
}

std::optional<std::vector<std::string>> SearchWords(const QString& typed) {
  std::vector<std::string> words;
  for (const QString& word : typed.split(u' ', Qt::SkipEmptyParts)) {
    const std::optional<std::string> bytes = ToFileBytes(word);
    if (!bytes) return std::nullopt;
    words.push_back(FoldForSearch(*bytes));
  }
  return words;
}

bool HoldsEveryWord(std::string_view haystack, const std::vector<std::string>& words) {
  // With no words, as from blank input, this holds for any haystack.
  for (const std::string& word : words) {
    if (haystack.find(word) == std::string_view::npos) return false;
  }
  return true;
}
