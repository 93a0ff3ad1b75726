// errfile's messages on standard error: "errfile: " and one line, with any
// control character in it made visible.
#pragma once

#include <string>

void Say(const std::string& text);

// A message about a place in an input, "FILE:LINE: text", without the
// program's name: as compilers write them, so that editors jump there.
void SayAt(const std::string& place, const std::string& text);
