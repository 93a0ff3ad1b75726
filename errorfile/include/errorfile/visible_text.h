// Text as a terminal or a one-line format may show it: control characters
// (C0, DEL and C1) written as escapes such as \t or \x1b, so that they can
// neither break a line nor steer the terminal.
#pragma once

#include <string>
#include <string_view>

std::string Visible(std::string_view utf8);
