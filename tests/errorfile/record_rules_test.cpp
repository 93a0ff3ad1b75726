#include "errorfile/record_rules.h"

#include <gtest/gtest.h>

namespace {

using RecordRules::CheckName;
using RecordRules::CheckText;

// Each class of character, as a name and as a text may hold it.
TEST(RecordRules, WhatANameAndATextMayHold) {
  const struct {
    char32_t character;
    bool name;
    bool text;
  } rows[] = {
      {U'A', true, true},
      {U'\u00E9', true, true},
      {U'\u20AC', true, true},
      {U'\u201C', true, true},
      {U' ', true, true},
      {U'\t', false, true},
      {U'\x1b', false, true},
      {U'\x7f', false, true},
      {U'\u0081', false, true},
      {U'\u009D', false, true},
      {U'\0', false, false},
      {U'\u03B1', false, false},
      {U'\U0001F600', false, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(RecordRules::NameMayHold(row.character), row.name)
        << static_cast<unsigned>(row.character);
    EXPECT_EQ(RecordRules::TextMayHold(row.character), row.text)
        << static_cast<unsigned>(row.character);
  }
}

// A refusal names the value, or the character and its code.
TEST(RecordRules, RefusalsNameWhatBreaksTheRule) {
  const struct {
    bool name;
    std::string value;
    const char* problem;
  } rows[] = {
      {true,
       "A\tB\x1b"
       "C",
       "name holds the control character \\t"},
      {true, "x\xC2\x81", "name holds the control character \\u0081"},
      {true, "two\nlines", "name holds a line break"},
      {true, "\xCE\xB1",
       "name holds \xCE\xB1 (U+03B1), a character that an error-message file "
       "cannot hold"},
      {false, "\xF0\x9F\x98\x80", "text holds \xF0\x9F\x98\x80 (U+1F600), a character"},
      {false, "ok\xC3", "text is not UTF-8 (byte 0xC3 at offset 2)"},
      {true, std::string(81, 'n'), "name is 81 characters long, at most 80 fit"},
      {false, std::string(901, 't'), "text is 901 characters long, at most 900 fit"},
      {false, std::string("a\0b", 3), "text holds a zero character"},
  };
  for (const auto& row : rows) {
    std::string problem;
    const std::optional<std::string> bytes =
        row.name ? CheckName(row.value, problem) : CheckText(row.value, problem);
    EXPECT_FALSE(bytes) << row.problem;
    EXPECT_EQ(problem.rfind(row.problem, 0), 0u) << problem;
  }
}

// What the rules take comes back as the file's bytes: line breaks of a text
// as blanks, 80 and 900 characters whole.
TEST(RecordRules, WhatIsTakenIsStoredAsTheFileHoldsIt) {
  std::string problem;
  EXPECT_EQ(CheckName("caf\xC3\xA9 \xE2\x82\xAC", problem), "caf\xE9 \x80");
  EXPECT_EQ(CheckText("one\r\ntwo\nthree\tfour", problem), "one two three\tfour");
  EXPECT_EQ(CheckName(std::string(80, 'n'), problem), std::string(80, 'n'));
  EXPECT_EQ(CheckText(std::string(900, 't'), problem), std::string(900, 't'));
  EXPECT_TRUE(problem.empty()) << problem;
}

// A stored record that another program wrote is judged by the same rules.
TEST(RecordRules, StoredRecordsThatBreakTheRulesAreNamed) {
  EXPECT_TRUE(RecordRules::RecordProblems({1, "GOOD", "tab\tin a text"}).empty());
  EXPECT_EQ(RecordRules::RecordProblems({2, "A\tB", "x"}),
            std::vector<std::string>{"the name holds the control character \\t"});
  EXPECT_EQ(RecordRules::RecordProblems({3, "ok", "a\nb"}),
            std::vector<std::string>{"the text holds a line break"});
}

}  // namespace
