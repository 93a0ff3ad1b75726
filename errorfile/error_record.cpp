/*
 * Converts between an error record's values and its fixed-length bytes: a 16-bit number, a name
 * behind a length byte and a text that ends at a zero. Reading goes through a view that points
 * into the bytes, and Copy makes it independent of them.
 */
#include "errorfile/error_record.h"

#include <algorithm>
#include <cstring>

#include "recman/btrcall.h"

ErrorRecordView ErrorRecordView::Of(std::span<const std::uint8_t, ErrorRecordLength> record) {
  using Field = ErrorRecord;
  ErrorRecordView view;
  view.Number = static_cast<std::int16_t>(BtrGetU16(&record[Field::NumberOffset]));
  // The length byte can say up to 255, so it is capped to keep a damaged record's name within its
  // field.
  const std::size_t nameLength =
      std::min<std::size_t>(record[Field::NameOffset], Field::NameMaxLength);
  view.Name = {reinterpret_cast<const char*>(record.data() + Field::NameOffset + 1), nameLength};
  const std::uint8_t* text = record.data() + Field::TextOffset;
  // Without a zero the search stops at TextMaxLength, and the text is the whole field.
  const std::uint8_t* textEnd = std::find(text, text + Field::TextMaxLength, std::uint8_t{0});
  view.Text = {reinterpret_cast<const char*>(text), static_cast<std::size_t>(textEnd - text)};
  return view;
}

ErrorRecord ErrorRecordView::Copy() const {
  return {Number, std::string(Name), std::string(Text)};
}

ErrorRecord ErrorRecord::Read(std::span<const std::uint8_t, ErrorRecordLength> record) {
  return ErrorRecordView::Of(record).Copy();
}

void ErrorRecord::Write(std::span<std::uint8_t, ErrorRecordLength> record) const {
  // Clears what the buffer held before, which also supplies the zeros after the name and the text.
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  BtrPutU16(&record[NumberOffset], static_cast<std::uint16_t>(Number));

  const std::size_t nameLength = std::min(Name.size(), NameMaxLength);
  record[NameOffset] = static_cast<std::uint8_t>(nameLength);
  std::memcpy(record.data() + NameOffset + 1, Name.data(), nameLength);

  std::size_t written = 0;
  for (const char c : Text) {
    // A zero ends the text: nothing after it may stand in the record.
    if (written == TextMaxLength || c == '\0') break;
    // A carriage return is dropped and a line feed becomes a blank, so "a\r\nb" is stored as "a
    // b". The limit counts bytes written, not bytes read.
    if (c == '\r') continue;
    record[TextOffset + written++] = c == '\n' ? std::uint8_t{' '} : static_cast<std::uint8_t>(c);
  }
}
