/*
 * Each function sends its whole line to stderr in one fprintf call, after Visible has treated it.
 */
#include "say.h"

#include <cstdio>

#include "errorfile/visible_text.h"

void Say(const std::string& text) {
  std::fprintf(stderr, "errfile: %s\n", Visible(text).c_str());
}

void SayAt(const std::string& place, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", Visible(place).c_str(), Visible(text).c_str());
}
