// errfile's messages on standard error: "errfile: " and one line, with any
// control character in it made visible.
#pragma once

#include <string>

void Say(const std::string& text);
