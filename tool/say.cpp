/*
 * Escapes the text first, so the closing newline is the only real one.
 */
#include "say.h"

#include <cstdio>

#include "tool/visible_text.h"

void Say(const std::string& text) {
  std::fprintf(stderr, "errfile: %s\n", Visible(text).c_str());
}
