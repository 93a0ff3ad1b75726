/*
 * Packs each record's name and folded search text end to end into large blocks, with one small row
 * per record that says where its bytes lie. Lookups by number go through LowerBound, a binary
 * search that needs the rows kept in number order. Store only adds bytes behind the last ones, so
 * Replace and Erase change rows alone and leave the old bytes in place until the blocks themselves
 * are dropped.
 */
#include "record_rows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "errorfile/number_text.h"
#include "errorfile/search_fold.h"

namespace {

// A block holds some 3,500 records of ordinary length; a record never
// needs more than a few KiB of it.
constexpr std::size_t BlockSize = std::size_t{1} << 20;

}  // namespace

std::string_view RecordRows::Name(std::size_t i) const {
  return {At(rows_[i].at), rows_[i].nameLength};
}

std::string_view RecordRows::Haystack(std::size_t i) const {
  return {At(rows_[i].at) + rows_[i].nameLength, rows_[i].haystackLength};
}

std::size_t RecordRows::LowerBound(std::int16_t number) const {
  return static_cast<std::size_t>(
      std::lower_bound(rows_.begin(), rows_.end(), number,
                       [](const Row& row, std::int16_t n) { return row.number < n; }) -
      rows_.begin());
}

// Offsets count every block as BlockSize long, so 1,048,586 is byte 10 of block 1. This holds for
// a larger block too, since its one record starts at byte 0.
const char* RecordRows::At(std::size_t at) const {
  return blocks_[at / BlockSize].get() + at % BlockSize;
}

RecordRows::Row RecordRows::Store(const ErrorRecordView& record) {
  // Folded once, into room kept for the next record.
  static thread_local std::string haystack;
  haystack = NumberToText(record.Number);
  // The breaks keep the end of one part from joining the start of the next, as number 12 and a
  // name starting with 3 would make 123.
  haystack += '\n';
  AppendFolded(haystack, record.Name);
  haystack += '\n';
  AppendFolded(haystack, record.Text);
  return Store(record.Number, record.Name, haystack);
}

RecordRows::Row RecordRows::Store(std::int16_t number, std::string_view name,
                                  std::string_view haystack) {
  const std::size_t size = name.size() + haystack.size();
  // A record's bytes never straddle two blocks, because Name and Haystack return one unbroken
  // view; what is left of the old block stays unused.
  if (blocks_.empty() || used_ + size > BlockSize) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(BlockSize, size)));
    used_ = 0;
  }
  char* to = blocks_.back().get() + used_;
  std::memcpy(to, name.data(), name.size());
  std::memcpy(to + name.size(), haystack.data(), haystack.size());
  Row row{number, static_cast<std::uint16_t>(name.size()),
          static_cast<std::uint32_t>(haystack.size()), (blocks_.size() - 1) * BlockSize + used_};
  used_ += size;
  return row;
}

void RecordRows::Append(const ErrorRecordView& record) {
  rows_.push_back(Store(record));
}

void RecordRows::Append(const RecordRows& rows) {
  rows_.reserve(rows_.size() + rows.Size());
  for (std::size_t i = 0; i < rows.Size(); ++i)
    rows_.push_back(Store(rows.Number(i), rows.Name(i), rows.Haystack(i)));
}

void RecordRows::Replace(std::size_t i, const ErrorRecordView& record) {
  // The old bytes stay unused until the next reading replaces the rows.
  rows_[i] = Store(record);
}

void RecordRows::Insert(std::size_t i, const ErrorRecordView& record) {
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), Store(record));
}

void RecordRows::Erase(std::size_t i) {
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
}

void RecordRows::Put(const ErrorRecordView& record) {
  const std::size_t i = LowerBound(record.Number);
  if (Holds(i, record.Number))
    Replace(i, record);
  else
    Insert(i, record);
}

void RecordRows::Remove(std::int16_t number) {
  const std::size_t i = LowerBound(number);
  if (Holds(i, number)) Erase(i);
}

void RecordRows::Clear() {
  // Assigned, not cleared: an empty list gives its memory back.
  rows_ = std::vector<Row>();
  blocks_ = std::vector<std::unique_ptr<char[]>>();
  used_ = 0;
}
