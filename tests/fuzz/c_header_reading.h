// A C header read as a C17 compiler's first phases see it: trigraphs
// replaced, lines spliced at a backslash before a line end, each comment
// one blank; then the lines an errfile header may hold and nothing else:
// #ifndef and #define of the guard, #define NAME VALUE, #endif.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzzsupport {

struct HeaderDefine {
  std::string name;
  std::int32_t value = 0;
  // The comments that stood on its line, as written between /* and */.
  std::vector<std::string> comments;
};

struct HeaderReading {
  std::string problem;  // empty: the header has the form
  std::string guard;
  std::vector<HeaderDefine> defines;
};

HeaderReading ReadCHeader(const std::string& text);

bool IsCIdentifier(const std::string& name);
// C23's keywords, which include C17's, "defined", NULL and errno; names
// with a leading underscore are the implementation's and count too.
bool IsCKeywordOrReserved(const std::string& name);

// A comment's text with the header's escapes undone: \\, \t, \n, \r,
// \xHH and \uHHHH.
std::optional<std::string> Unescaped(const std::string& comment);

}  // namespace fuzzsupport
