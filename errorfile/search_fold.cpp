/*
 * Folds cp1252 text so that a search ignores case, most accents and the style of quotes and
 * dashes. A table built once gives each byte its one or two folded bytes. Haystack and search
 * words must both be folded before HoldsEveryWord, which compares plain bytes.
 */
#include "errorfile/search_fold.h"

#include <array>
#include <cstdint>
#include <optional>

#include "errorfile/cp1252.h"

namespace {

// What each byte folds to: at most two bytes.
struct Fold {
  // The second byte counts only when length is 2.
  char bytes[2];
  std::uint8_t length;
};

// The characters that fold to something other than their own small form,
// and what they fold to, in UTF-8.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> Folds = {{
    {"ÀÁÂÃÄÅàáâãäå", "a"}, {"Ææ", "ae"},  {"Çç", "c"},         {"ÈÉÊËèéêë", "e"}, {"ÌÍÎÏìíîï", "i"},
    {"Ðð", "ð"},           {"Ññ", "n"},   {"ÒÓÔÕÖòóôõö", "o"}, {"Œœ", "oe"},      {"Øø", "ø"},
    {"ÙÚÛÜùúûü", "u"},     {"ÝýÿŸ", "y"}, {"Þþ", "þ"},         {"Šš", "s"},       {"Žž", "z"},
    {"ß", "ss"},           {"‘’‚", "'"},  {"“”„", "\""},       {"–—", "-"},
}};

// Starts with each byte standing for itself, ASCII capitals made small, then lays Folds over that.
// The pairs are converted to cp1252 first, so "ð", two bytes in UTF-8, fills one here.
std::array<Fold, 256> MakeFoldTable() {
  std::array<Fold, 256> table{};
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    if (b >= 'A' && b <= 'Z') c = static_cast<char>(b - 'A' + 'a');
    table[static_cast<std::size_t>(b)] = {{c, 0}, 1};
  }
  for (const auto& [from, to] : Folds) {
    const std::optional<std::string> sources = cp1252::FromUtf8(from);
    const std::optional<std::string> target = cp1252::FromUtf8(to);
    for (const char source : sources.value_or("")) {
      Fold& fold = table[static_cast<std::uint8_t>(source)];
      fold.length = static_cast<std::uint8_t>(target->size());
      for (std::size_t i = 0; i < target->size(); ++i)
        fold.bytes[i] = (*target)[i];
    }
  }
  return table;
}

const std::array<Fold, 256>& FoldTable() {
  static const std::array<Fold, 256> table = MakeFoldTable();
  return table;
}

}  // namespace

void AppendFolded(std::string& folded, std::string_view bytes) {
  const std::array<Fold, 256>& table = FoldTable();
  folded.reserve(folded.size() + bytes.size());
  for (const char byte : bytes) {
    // "Straße" comes out as "strasse", one byte longer than it went in.
    const Fold& fold = table[static_cast<std::uint8_t>(byte)];
    folded.push_back(fold.bytes[0]);
    if (fold.length == 2) folded.push_back(fold.bytes[1]);
  }
}

std::string FoldForSearch(std::string_view bytes) {
  std::string folded;
  AppendFolded(folded, bytes);
  return folded;
}

std::vector<std::string> FoldedWords(std::string_view bytes) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t blank = bytes.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? bytes.size() : blank;
    // Blanks in a row, or at either end, give no word: " Été  noir" yields "ete" and "noir".
    if (end > start) words.push_back(FoldForSearch(bytes.substr(start, end - start)));
    start = end + 1;
  }
  return words;
}

// Words may be found in any order, inside longer words and overlapping; an empty list matches
// everything.
bool HoldsEveryWord(std::string_view haystack, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (haystack.find(word) == std::string_view::npos) return false;
  }
  return true;
}
