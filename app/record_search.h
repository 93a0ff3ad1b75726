// Finding words in records as a person reads them: letter case and accents
// do not count, as far as Windows-1252's own letters go (é finds e and É).
// Works on the file's bytes, one table lookup a byte, so that a search over
// tens of thousands of records keeps up with typing.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes with each letter folded to its plain small form.
std::string FoldForSearch(std::string_view bytes);
// The same, appended to folded.
void AppendFolded(std::string& folded, std::string_view bytes);

// The words of what the user typed, folded; none when it holds a character
// the file cannot hold (no record can contain it).
std::optional<std::vector<std::string>> SearchWords(const QString& typed);

// Whether every word stands somewhere in haystack (folded).
bool HoldsEveryWord(std::string_view haystack, const std::vector<std::string>& words);
