// What the user types into the Records window's filter or Find, as the
// folded words the core's search (errorfile/search_fold.h) looks for.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "errorfile/search_fold.h"

// The words of what the user typed, folded; none when it holds a character
// the file cannot hold (no record can contain it).
std::optional<std::vector<std::string>> SearchWords(const QString& typed);
