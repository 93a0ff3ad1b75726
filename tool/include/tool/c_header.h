// A C header of named constants, one per record, built from the names.
#pragma once

#include <string>
#include <vector>

#include "tool/message.h"

struct CHeader {
  std::string Text;
  // One line for each name that had to be changed to make a valid, unique
  // identifier, e.g. "2: \"Bad name!\" -> Bad_name_".
  std::vector<std::string> Renamed;
};

// guardSource names the header guard (the output or the file's base name).
CHeader MakeCHeader(const std::vector<Message>& messages, const std::string& guardSource);

// The identifier a name becomes before collisions are resolved.
std::string IdentifierFor(const std::string& name, int number);
