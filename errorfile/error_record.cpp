/*
 * Converts between the fixed 984-byte record and an ErrorRecord, cutting over-long fields in both
 * directions instead of failing.
 */
#include "errorfile/error_record.h"

#include <algorithm>
#include <cstring>

#include "recman/btrcall.h"

ErrorRecord ErrorRecord::Read(std::span<const std::uint8_t, ErrorRecordLength> record) {
  ErrorRecord result;
  result.Number = static_cast<std::int16_t>(BtrGetU16(&record[NumberOffset]));

  const std::size_t nameLength = std::min<std::size_t>(record[NameOffset], NameMaxLength);
  result.Name.assign(reinterpret_cast<const char*>(record.data() + NameOffset + 1), nameLength);

  const std::uint8_t* text = record.data() + TextOffset;
  // Without a zero, find returns the end of the range, so the text is 900 characters long.
  const std::uint8_t* textEnd = std::find(text, text + TextMaxLength, std::uint8_t{0});
  result.Text.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(textEnd - text));
  return result;
}

void ErrorRecord::Write(std::span<std::uint8_t, ErrorRecordLength> record) const {
  // Clearing first supplies the zeros after the name and the text, as the steps below write only
  // the bytes in use.
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  BtrPutU16(&record[NumberOffset], static_cast<std::uint16_t>(Number));

  const std::size_t nameLength = std::min(Name.size(), NameMaxLength);
  record[NameOffset] = static_cast<std::uint8_t>(nameLength);
  std::memcpy(record.data() + NameOffset + 1, Name.data(), nameLength);

  std::size_t written = 0;
  for (const char c : Text) {
    // A zero ends the text: nothing after it may stand in the record.
    if (written == TextMaxLength || c == '\0') break;
    if (c == '\r') continue;
    // The count covers stored bytes only, so a CR uses no room: a, CR, LF, b is stored as a,
    // blank, b.
    record[TextOffset + written++] = c == '\n' ? std::uint8_t{' '} : static_cast<std::uint8_t>(c);
  }
}
