/*
 * Makes what the soak types and pastes. TypedText takes each choice from the caller's generator,
 * so the same seed and the same order of calls give the same texts, and an extra draw changes all
 * that follow. HostileClipboards draws nothing and returns the same list each time.
 */
#include "tests/reliability/soak_inputs.h"

#include <array>
#include <string_view>

namespace reliability {
namespace {

// No no-break space: the text field's copy gives it as a blank, so the
// form as read would differ from the form as saved.
constexpr std::array<std::string_view, 14> HeldByTheFile = {
    "\xC3\xA9",     "\xC3\xBC",     "\xC3\x9F",     "\xE2\x82\xAC", "\xC2\xA3",
    "\xC2\xA9",     "\xE2\x84\xA2", "\xE2\x80\x93", "\xE2\x80\x9C", "\xE2\x80\x9D",
    "\xE2\x80\xA6", "\xC3\x85",     "\xC3\xB1",     "\xC2\xBD"};
// Each entry is one whole character, so a pick never splits a UTF-8 sequence. The count in the
// type must match the list: a larger one would leave empty entries that add nothing when picked.
constexpr std::array<std::string_view, 6> NotHeld = {
    "\xCE\xA9", "\xE2\x9C\x93", "\xF0\x9F\x98\x80", "\xE4\xB8\xAD", "\xD0\x96", "\xE2\x86\x92"};
// ASCII only, because TypedText takes single bytes from it. It has no Tab, which would leave the
// field.
constexpr std::string_view Plain =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?-_()[]{}'\"/\\*%&#@";

}  // namespace

std::string TypedText(std::mt19937& random, Field field) {
  // Numbers of records the file holds, often enough for Load to find one.
  if (field == Field::Number && random() % 2 == 0) return std::to_string(random() % 170);
  // The number of draws, 1 to 6 for the number and 1 to 24 otherwise, not the length in bytes.
  const std::size_t length = 1 + random() % (field == Field::Number ? 6 : 24);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const auto pick = random() % 100;
    if (field == Field::Number) {
      // About 85 in 100 are digits, 7 a plus sign and 8 any plain character, so "+12" and "1a"
      // both occur, and six digits can exceed the 32767 a 16-bit record number holds.
      if (pick < 85) {
        text += static_cast<char>('0' + random() % 10);
      } else if (pick < 92) {
        text += '+';
      } else {
        text += Plain[random() % Plain.size()];
      }
    } else if (pick < 75) {
      text += Plain[random() % Plain.size()];
    } else if (pick < 88) {
      text += HeldByTheFile[random() % HeldByTheFile.size()];
    } else if (pick < 95) {
      text += NotHeld[random() % NotHeld.size()];
    } else if (field == Field::Text) {
      text += '\n';
    }
  }
  return text;
}

std::vector<ClipboardContent> HostileClipboards() {
  std::string long10000;
  for (int i = 0; i < 10000; ++i)
    long10000 += static_cast<char>('a' + i % 26);
  // The entry with the zero byte gives its length, 6 + 1 + 5 = 12, because a string built from the
  // bare literal would end after "before".
  return {
      {"plain", "pasted caf\xC3\xA9 \xE2\x82\xAC", "", false},
      {"zero", std::string("before\0after", 12), "", false},
      {"10000 characters", long10000, "", false},
      {"line breaks", "one\ntwo\r\nthree\rfour", "", false},
      {"emoji", "smile \xF0\x9F\x98\x80 here", "", false},
      {"not held", "\xCE\xA9mega \xE2\x9C\x93", "", false},
      {"empty", "", "", false},
      {"answers once", "gone after one answer", "", true},
      {"no text", "\x89PNG\r\n\x1A\n", "image/png", false},
      {"invalid UTF-8", "bad \xFF\xFE bytes \xC3", "", false},
  };
}

}  // namespace reliability
