// The records the Records window lists, in number order, each kept once
// and compactly: its number, its name as the file holds it, and what a
// filter word may stand in (the number's text, then the name and the text
// folded, record_search.h). The bytes lie in blocks of their own, so that
// a list of 65,536 records never holds its bytes twice while it grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "errorfile/error_record.h"

class RecordRows {
 public:
  RecordRows() = default;
  RecordRows(RecordRows&&) = default;
  RecordRows& operator=(RecordRows&&) = default;

  std::size_t Size() const { return rows_.size(); }
  bool Empty() const { return rows_.empty(); }
  std::int16_t Number(std::size_t i) const { return rows_[i].number; }
  std::string_view Name(std::size_t i) const;
  std::string_view Haystack(std::size_t i) const;
  // The index of number, or of the first row after it.
  std::size_t LowerBound(std::int16_t number) const;
  bool Holds(std::size_t i, std::int16_t number) const {
    return i < rows_.size() && rows_[i].number == number;
  }

  // REQUIRES: the record's number is above every number held.
  void Append(const ErrorRecordView& record);
  // REQUIRES: rows holds numbers above every number held.
  void Append(const RecordRows& rows);
  // The record at i in place of the row there, or before it (Insert).
  void Replace(std::size_t i, const ErrorRecordView& record);
  void Insert(std::size_t i, const ErrorRecordView& record);
  void Erase(std::size_t i);
  // The record in its row, or in a new one; its number's row gone.
  void Put(const ErrorRecordView& record);
  void Remove(std::int16_t number);
  // Every row gone and the memory given back.
  void Clear();

 private:
  struct Row {
    std::int16_t number = 0;
    std::uint16_t nameLength = 0;
    std::uint32_t haystackLength = 0;
    std::size_t at = 0;  // the name, then the haystack, in the blocks
  };
  // Puts the record's bytes into the blocks and describes them.
  Row Store(const ErrorRecordView& record);
  Row Store(std::int16_t number, std::string_view name, std::string_view haystack);
  const char* At(std::size_t at) const;

  std::vector<Row> rows_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;  // in the last block
};
