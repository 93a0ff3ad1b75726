// Finding words in records as a person reads them: letter case and accents
// do not count (é finds e and É), nor the ways of writing a letter pair or a
// quote (ß finds ss, æ ae, œ oe; typographic quotes and dashes find the
// straight ones). Works on the file's bytes (cp1252.h), one table lookup a
// byte, so that a search over tens of thousands of records keeps up with
// typing. Plain C++, shared by the editor's Records window and Find.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The bytes folded, appended to folded.
void AppendFolded(std::string& folded, std::string_view bytes);
std::string FoldForSearch(std::string_view bytes);

// The blank-separated words of bytes, each folded.
std::vector<std::string> FoldedWords(std::string_view bytes);

// Whether every word stands somewhere in haystack (folded).
bool HoldsEveryWord(std::string_view haystack, const std::vector<std::string>& words);
