// CSV as RFC 4180 has it: a header row number,name,text, CRLF line ends,
// fields quoted where they must be, UTF-8.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "tool/message.h"

void WriteCsv(std::ostream& out, const std::vector<Message>& messages);

// Reads the rows of a CSV text; the header names the columns, in any order.
// Problems (malformed quoting, a row of the wrong width, a missing column)
// are named with the line on which they start.
InputRows ReadCsv(std::string_view text);
