/*
 * Maps titles byte by byte to test names; "a b" and "a-b" both give "a_b".
 */
#include "tests/support/case_names.h"

#include <cctype>

namespace testsupport {

std::string TestNameOf(std::string_view title) {
  std::string name;
  for (const char c : title)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace testsupport
