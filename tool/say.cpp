#include "say.h"

#include <cstdio>

#include "errorfile/visible_text.h"

void Say(const std::string& text) {
  std::fprintf(stderr, "errfile: %s\n", Visible(text).c_str());
}
