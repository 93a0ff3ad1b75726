// JSON: an array of {"number": n, "name": "...", "text": "..."}, one object
// per line when written, UTF-8.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "tool/message.h"

void WriteJson(std::ostream& out, const std::vector<Message>& messages);

// Reads the objects of a JSON array; each is named by the line on which it
// starts. The number stays text here: the rules judge it later.
InputRows ReadJson(std::string_view text);
