// The records as the errfile command reads and writes them outside the file:
// UTF-8 text, one entry per error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Message {
  std::int16_t Number = 0;
  std::string Name;  // UTF-8
  std::string Text;  // UTF-8
};

// One entry of an input file before it is checked: the number still as text,
// and the line on which the entry starts, for messages about it.
struct InputRow {
  std::size_t Line = 0;
  std::string Number;
  std::string Name;
  std::string Text;
};

// A problem with the input as a whole or with one of its lines (0 = none).
struct InputProblem {
  std::size_t Line = 0;
  std::string What;
};

struct InputRows {
  std::vector<InputRow> Rows;
  std::vector<InputProblem> Problems;
};
