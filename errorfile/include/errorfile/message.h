// The records as the errfile command reads and writes them outside the file:
// UTF-8 text, one entry per error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct Message {
  std::int16_t Number = 0;
  std::string Name;  // UTF-8
  std::string Text;  // UTF-8
};

// Messages handed out one a call, in number order; none after the last.
using MessageSource = std::function<std::optional<Message>()>;

// One entry of an input file before it is checked: the number still as text,
// and where the entry starts, for messages about it.
struct InputRow {
  std::size_t Line = 0;
  std::string Number;
  std::string Name;
  std::string Text;
  // The entry's index in a JSON array, from 0 as jq's .[N] counts.
  std::optional<std::size_t> Element = std::nullopt;
};

// A problem with the input as a whole or with one of its lines (0 = none),
// and in a JSON array with one of its elements.
struct InputProblem {
  std::size_t Line = 0;
  std::string What;
  std::optional<std::size_t> Element = std::nullopt;
};

struct InputRows {
  std::vector<InputRow> Rows;
  std::vector<InputProblem> Problems;
};

// Takes the entries of an input file as a reader finds them, in the order
// of the input.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Row(InputRow&& row) = 0;
  virtual void Problem(InputProblem&& problem) = 0;
};

// A sink that keeps everything, for small inputs.
class CollectedRows : public RowSink {
 public:
  void Row(InputRow&& row) override { rows.Rows.push_back(std::move(row)); }
  void Problem(InputProblem&& problem) override { rows.Problems.push_back(std::move(problem)); }
  InputRows rows;
};

// Writes messages in one of the export formats, a piece at a time, each
// appended to out.
class MessageWriter {
 public:
  virtual ~MessageWriter() = default;
  virtual void Begin(std::string& out) = 0;
  virtual void Add(std::string& out, const Message& message) = 0;
  virtual void End(std::string& out) = 0;
};
