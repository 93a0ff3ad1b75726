// Text as a terminal or a one-line format may show it: control characters
// (C0, DEL and C1) written as escapes such as \t or \x1b, so that they can
// neither break a line nor steer the terminal.
#pragma once

#include <string>
#include <string_view>

std::string Visible(std::string_view utf8);

// A file's bytes (cp1252.h) as Visible(cp1252::ToUtf8(bytes)) gives them,
// appended to out with nothing made in between: for a whole file's names.
void AppendVisibleFileText(std::string& out, std::string_view bytes);
