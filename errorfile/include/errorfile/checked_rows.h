// The rows of an import as they will be written: each one checked by the
// record rules as the reader hands it on, a number seen twice refused, and
// the names and texts kept end to end in one string, so that the whole
// input costs about its own size whatever its format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errorfile/error_record.h"
#include "errorfile/message.h"

class CheckedRows : public RowSink {
 public:
  struct Entry {
    std::int16_t number;
    std::size_t line;
    std::optional<std::size_t> element = std::nullopt;
    std::size_t offset;
    std::uint8_t nameLength;
    std::uint16_t textLength;
  };

  // afterRow hears the count of rows read so far, for a progress display.
  explicit CheckedRows(std::function<void(std::size_t)> afterRow = {});

  void Row(InputRow&& row) override;
  void Problem(InputProblem&& problem) override { problems.push_back(std::move(problem)); }

  // The entry's record in the file's bytes.
  ErrorRecord Record(const Entry& entry) const;

  std::vector<Entry> entries;
  std::vector<InputProblem> problems;

 private:
  // The line of the number's first row, 0: not seen.
  std::size_t& FirstLine(std::int16_t number);

  std::function<void(std::size_t)> afterRow_;
  std::size_t rows_ = 0;
  // By number, 256 numbers a block, each block made when the first of its
  // numbers comes: a small input pays only for the numbers it holds.
  std::array<std::unique_ptr<std::array<std::size_t, 256>>, 256> firstLines_;
  std::string bytes_;
};
