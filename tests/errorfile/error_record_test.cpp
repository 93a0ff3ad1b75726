/*
 * Checks the conversions between a message in memory and its 984-byte record: the number from
 * typed text and back, text between UTF-8 and code page 1252, and whole records written and read.
 * The expected record is built by hand: the number in bytes 0 and 1, low byte first, the name's
 * length in byte 2, the name from byte 3, the text from byte 83 and a closing zero. Reading is
 * tested on records from Write and on one filled with values that Write would not produce.
 */
#include "errorfile/error_record.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "errorfile/cp1252.h"
#include "errorfile/number_text.h"
#include "errorfile/visible_text.h"

namespace {

using Record = std::array<std::uint8_t, ErrorRecordLength>;

// A number is taken within 32 bits and then cut to its low 16: 65535 is 0xFFFF and gives -1,
// 2147483647 is 0x7FFFFFFF and also gives -1, and -2147483648 is 0x80000000 and gives 0. One step
// beyond 32 bits is refused. A dollar sign starts hexadecimal digits and stands after the sign.
// Blanks may come before the number but not after it.
TEST(NumberText, ConversionsOfTheNumberField) {
  const struct {
    const char* text;
    std::optional<std::int16_t> number;
  } rows[] = {
      {"0", 0},
      {"5000", 5000},
      {"+12", 12},
      {"-7", -7},
      {"65535", -1},
      {"32768", -32768},
      {"$1F", 31},
      {"$1f", 31},
      {"-$1F", -31},
      {"  42", 42},
      {"12 ", std::nullopt},
      {"  42  ", std::nullopt},
      {"2147483647", -1},
      {"-2147483648", 0},
      {"$FFFFFFFF", -1},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"+$", std::nullopt},
      {"1+2", std::nullopt},
      {"12a", std::nullopt},
      {"$1G", std::nullopt},
      {"1 2", std::nullopt},
      {"++1", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"\xC3\xA9", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(NumberFromText(row.text), row.number) << '"' << row.text << '"';
}

TEST(NumberText, ShownAsPlainDecimal) {
  // The text shows the signed value, so what was typed as 65535 is shown as -1.
  EXPECT_EQ(NumberToText(0), "0");
  EXPECT_EQ(NumberToText(-1), "-1");
  EXPECT_EQ(NumberToText(-32768), "-32768");
  EXPECT_EQ(NumberToText(5000), "5000");
}

TEST(Cp1252, EveryByteReadsBackToItself) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    EXPECT_EQ(cp1252::ByteOf(cp1252::CharacterOf(byte)), byte) << value;
    const std::string bytes(1, static_cast<char>(byte));
    EXPECT_EQ(cp1252::FromUtf8(cp1252::ToUtf8(bytes)), bytes) << value;
  }
}

// Bytes the code page leaves undefined, such as 0x81 and 0x9D, stand for the control character of
// the same value, which lets every byte make the round trip.
TEST(Cp1252, CharactersOfTheCodePage) {
  const struct {
    std::uint8_t byte;
    char32_t character;
  } rows[] = {
      {0x41, U'A'},      {0x80, U'\u20AC'}, {0x81, U'\u0081'}, {0x8D, U'\u008D'},
      {0x8F, U'\u008F'}, {0x90, U'\u0090'}, {0x9D, U'\u009D'}, {0x93, U'\u201C'},
      {0x9F, U'\u0178'}, {0xA0, U'\u00A0'}, {0xE9, U'\u00E9'}, {0xFF, U'\u00FF'},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cp1252::CharacterOf(row.byte), row.character) << int{row.byte};
    EXPECT_EQ(cp1252::ByteOf(row.character), row.byte) << int{row.byte};
  }
}

// Conversion is all or nothing: one character outside the code page, or one malformed sequence
// even at the end, yields no text. Among the malformed ones, C0 80 is an overlong zero and ED A0
// 80 a surrogate.
TEST(Cp1252, CharactersTheFileCannotHoldAreRefused) {
  for (const char32_t c : {U'\u0100', U'\u03A9', U'\u2028', U'\u4E2D', U'\U0001F600', U'\uFFFD'})
    EXPECT_FALSE(cp1252::CanHold(c)) << static_cast<unsigned>(c);
  // Valid UTF-8 with one foreign character, and malformed UTF-8.
  for (const char* text : {"a\xCE\xA9", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xFF", "text \xC3"})
    EXPECT_EQ(cp1252::FromUtf8(text), std::nullopt) << text;
  EXPECT_EQ(cp1252::FromUtf8("\xE2\x82\xAC\xC3\xA9"), std::string("\x80\xE9"));
  // Runs of ASCII between other characters.
  EXPECT_EQ(cp1252::FromUtf8("ab\xC3\xA9"
                             "cd\xE2\x82\xAC!"),
            std::string("ab\xE9"
                        "cd\x80!"));
}

// AppendVisibleFileText must give in one step what converting to UTF-8 and then calling Visible
// gives, and must keep what the string already holds. Each byte is tried between two letters, then
// all 256 in one string.
TEST(Cp1252, FileTextShowsVisibleAsItsUtf8Does) {
  std::string every;
  for (int value = 0; value < 256; ++value) {
    const std::string bytes = "a" + std::string(1, static_cast<char>(value)) + "z";
    std::string appended = "kept ";
    AppendVisibleFileText(appended, bytes);
    EXPECT_EQ(appended, "kept " + Visible(cp1252::ToUtf8(bytes))) << value;
    every.push_back(static_cast<char>(value));
  }
  std::string appended;
  AppendVisibleFileText(appended, every);
  EXPECT_EQ(appended, Visible(cp1252::ToUtf8(every)));
}

// A line feed is stored as a blank and a carriage return is dropped, so CR LF becomes a single
// blank. Name and text are cut at 80 and 900 bytes, and the text also ends at its first zero byte.
TEST(ErrorRecord, WrittenLayout) {
  const struct {
    const char* what;
    ErrorRecord record;
    std::int16_t number;
    std::string name;
    std::string text;  // as stored
  } rows[] = {
      {"empty name and text", {7, "", ""}, 7, "", ""},
      {"minus one", {-1, "N", "T"}, -1, "N", "T"},
      {"two lines joined by a blank", {5000, "x", "one\r\ntwo\n"}, 5000, "x", "one two "},
      {"lone CR left out", {1, "", "a\rb"}, 1, "", "ab"},
      {"name of 80", {1, std::string(80, 'n'), ""}, 1, std::string(80, 'n'), ""},
      {"name cut at 80", {1, std::string(95, 'n'), ""}, 1, std::string(80, 'n'), ""},
      {"text of 900", {1, "", std::string(900, 't')}, 1, "", std::string(900, 't')},
      {"text cut at 900", {1, "", std::string(1200, 't')}, 1, "", std::string(900, 't')},
      {"text ended by a zero", {1, "", std::string("ab\0cd", 5)}, 1, "", "ab"},
  };
  for (const auto& row : rows) {
    Record bytes;
    // Filled with a value other than zero, so that a byte Write leaves untouched differs from the
    // zeros expected in the unused parts.
    bytes.fill(0xEE);
    row.record.Write(bytes);
    Record expected{};
    const auto number = static_cast<std::uint16_t>(row.number);
    expected[0] = static_cast<std::uint8_t>(number & 0xFF);
    expected[1] = static_cast<std::uint8_t>(number >> 8);
    expected[2] = static_cast<std::uint8_t>(row.name.size());
    std::copy(row.name.begin(), row.name.end(), expected.begin() + 3);
    std::copy(row.text.begin(), row.text.end(), expected.begin() + 83);
    EXPECT_EQ(bytes, expected) << row.what;
    // A full text takes bytes 83 to 982, so byte 983 is left for the zero that ends it.
    EXPECT_EQ(bytes[983], 0) << row.what;
  }
}

// 5000 is 0x1388, stored as 0x88 and then 0x13.
TEST(ErrorRecord, NumberBytes) {
  Record bytes{};
  ErrorRecord{5000, "", ""}.Write(bytes);
  EXPECT_EQ(bytes[0], 0x88);
  EXPECT_EQ(bytes[1], 0x13);
  ErrorRecord{-1, "", ""}.Write(bytes);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFF);
}

TEST(ErrorRecord, ReadBackAsWritten) {
  std::string everyByte;
  // Starts at 1 because a zero would end the text, and puts an x for CR and LF because writing
  // changes them. The 255 bytes left fit the text field whole; the name takes the first 80.
  for (int value = 1; value < 256; ++value)
    everyByte.push_back(static_cast<char>(value == '\r' || value == '\n' ? 'x' : value));
  const ErrorRecord written{-32768, everyByte.substr(0, 80), everyByte};
  Record bytes{};
  written.Write(bytes);
  const ErrorRecord read = ErrorRecord::Read(bytes);
  EXPECT_EQ(read.Number, -32768);
  EXPECT_EQ(read.Name, written.Name);
  EXPECT_EQ(read.Text, written.Text);
}

TEST(ErrorRecord, RecordsThisSystemDidNotWriteAreCut) {
  Record bytes;
  bytes.fill('z');
  bytes[0] = 3;
  bytes[1] = 0;
  bytes[2] = 200;  // a name length beyond the field
  const ErrorRecord read = ErrorRecord::Read(bytes);
  EXPECT_EQ(read.Number, 3);
  EXPECT_EQ(read.Name, std::string(80, 'z'));
  // No zero byte in the 901 bytes of the text: 900 shown.
  EXPECT_EQ(read.Text, std::string(900, 'z'));

  // Written again, the record keeps to the layout.
  Record again;
  again.fill(0xEE);
  // The length written is that of the cut name, 80, not the 200 that was read.
  read.Write(again);
  EXPECT_EQ(again[2], 80);
  EXPECT_EQ(again[983], 0);
}

}  // namespace
