/*
 * Checks trimming and padding of key strings, which hold a length byte followed by up to 255
 * characters. Tables of inputs and results cover the edges: empty and all-blank strings, the full
 * length, and widths below the current length. The last test runs both steps on one string and
 * compares the raw bytes.
 */
#include "recfile/key_strings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The brackets and the length make blanks and control characters at the ends noticeable in a
// failure message.
std::string Printable(const KeyString& s) {
  return "[" + std::string(s.View()) + "] length " + std::to_string(s.Length());
}

TEST(RecfileKeyStrings, TrimDropsBlanksAndControlsAtBothEnds) {
  // The row with the embedded zero gives its length, 7, explicitly; built from the literal alone,
  // the string would end before that zero.
  const struct {
    std::string input;
    std::string expected;
  } rows[] = {
      {"", ""},
      {"   ", ""},
      {std::string(" \t\x01\x1f \0 ", 7), ""},
      {"  ab ", "ab"},
      {"a b", "a b"},
      {"\n\rword\n\r", "word"},
      // 160 and the other codes above 127 are characters, not blanks.
      {"\xA0x\xA0", "\xA0x\xA0"},
      {" \xA0 ", "\xA0"},
      {"\xFF", "\xFF"},
      {std::string(255, ' '), ""},
      {std::string(254, ' ') + "z", "z"},
  };
  for (const auto& row : rows) {
    KeyString s(row.input);
    Trim(s);
    EXPECT_EQ(s.View(), row.expected) << Printable(KeyString(row.input));
  }
}

TEST(RecfileKeyStrings, PaddingFillsToTheWidthAndNeverShortens) {
  enum class Side { Left, Right };
  const struct {
    Side side;
    std::string input;
    std::uint8_t width;
    std::string expected;
  } rows[] = {
      {Side::Right, "ab", 5, "ab   "},
      {Side::Left, "ab", 5, "   ab"},
      {Side::Right, "", 3, "   "},
      {Side::Left, "", 3, "   "},
      {Side::Right, "abc", 3, "abc"},
      {Side::Left, "abc", 3, "abc"},
      {Side::Right, "abcd", 2, "abcd"},
      {Side::Left, "abcd", 2, "abcd"},
      {Side::Right, "", 0, ""},
      {Side::Left, "x", 0, "x"},
      // The move to the right overlaps its source.
      {Side::Left, "abcdef", 10, "    abcdef"},
      {Side::Left, std::string(200, 'q'), 255, std::string(55, ' ') + std::string(200, 'q')},
      {Side::Right, "q", 255, "q" + std::string(254, ' ')},
  };
  for (const auto& row : rows) {
    KeyString s(row.input);
    if (row.side == Side::Left)
      PadLeft(s, row.width);
    else
      PadRight(s, row.width);
    EXPECT_EQ(s.View(), row.expected)
        << (row.side == Side::Left ? "left " : "right ") << Printable(KeyString(row.input))
        << " to " << int{row.width};
    EXPECT_EQ(s.Length(), row.expected.size());
  }
}

// Trim moves the rest to the front: characters left behind the new length
// are not part of the string and a following pad overwrites them.
TEST(RecfileKeyStrings, TrimThenPadGivesExactBytes) {
  // Trimming leaves length 2 with ab at the front. The pad then has to write three blanks over
  // places 3 to 5, where the old characters stood, and set the length byte to 5.
  KeyString s("  ab ");
  Trim(s);
  PadRight(s, 5);
  const std::uint8_t expected[] = {5, 'a', 'b', ' ', ' ', ' '};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), s.Bytes()));
}

}  // namespace
