// What the soak types and pastes, drawn from its seeded random source:
// characters an error-message file holds (Windows-1252) and characters it
// cannot hold, and clipboard contents meant to break a paste.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace reliability {

enum class Field { Number, Name, Text };

// UTF-8 for one typing into the field: digits mostly for the number, half
// the time a number the writers use, line breaks only in the text (a Tab
// would leave the field).
std::string TypedText(std::mt19937& random, Field field);

struct ClipboardContent {
  std::string label;
  std::string bytes;
  std::string target;        // the type offered; empty: text
  bool answersOnce = false;  // the owner serves one request and goes
};

std::vector<ClipboardContent> HostileClipboards();

}  // namespace reliability
