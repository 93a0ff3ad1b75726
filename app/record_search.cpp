/*
 * Turns typed text into the file's bytes, then into folded search words.
 */
#include "record_search.h"

#include "file_characters.h"

std::optional<std::vector<std::string>> SearchWords(const QString& typed) {
  const std::optional<std::string> bytes = ToFileBytes(typed);
  if (!bytes) return std::nullopt;
  return FoldedWords(*bytes);
}
