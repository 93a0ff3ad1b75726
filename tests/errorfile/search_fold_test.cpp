#include "errorfile/search_fold.h"

#include <gtest/gtest.h>

#include <QString>

#include "errorfile/cp1252.h"

namespace {

std::string Bytes(const char* utf8) {
  return cp1252::FromUtf8(utf8).value();
}

const std::string FurtherFolded = Bytes("ßÆæŒœ‘’‚“”„–—");

// Every character of the code page folds as Unicode's own decomposition
// says: its base letter in small form, when that is one character the file
// holds. Qt's normalisation is the reference.
TEST(SearchFold, EachLetterFoldsToItsBaseAsUnicodeDecomposesIt) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t c = cp1252::CharacterOf(byte);
    QString folded = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    folded.removeIf([](QChar q) { return q.category() == QChar::Mark_NonSpacing; });
    folded = folded.toLower();
    std::string expected(1, static_cast<char>(byte));
    if (folded.size() == 1) {
      if (const std::optional<std::uint8_t> plain = cp1252::ByteOf(folded[0].unicode()))
        expected = std::string(1, static_cast<char>(*plain));
    }
    // The letter pairs and the quotes and dashes fold further, on purpose.
    if (FurtherFolded.find(static_cast<char>(byte)) != std::string::npos) continue;
    EXPECT_EQ(FoldForSearch(std::string(1, static_cast<char>(byte))), expected)
        << "byte 0x" << std::hex << b;
  }
}

TEST(SearchFold, LetterPairsQuotesAndDashesFindTheirPlainForms) {
  const struct {
    const char* written;
    const char* plain;
  } rows[] = {
      {"Straße", "strasse"},      {"Æsir", "aesir"},  {"Œuvre", "oeuvre"},  {"l’écran", "l'ecran"},
      {"„quoted“", "\"quoted\""}, {"a–b—c", "a-b-c"}, {"ÉTAT Ÿ", "etat y"}, {"ça", "ca"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(FoldForSearch(Bytes(row.written)), Bytes(row.plain)) << row.written;
}

TEST(SearchFold, EveryWordMustStandSomewhere) {
  const std::string haystack = FoldForSearch(Bytes("Disk full\nThe disk has no room left."));
  EXPECT_TRUE(HoldsEveryWord(haystack, FoldedWords(Bytes("ROOM  disk"))));
  EXPECT_FALSE(HoldsEveryWord(haystack, FoldedWords(Bytes("room cellar"))));
  EXPECT_EQ(FoldedWords(Bytes("  two   words ")), (std::vector<std::string>{"two", "words"}));
}

}  // namespace
