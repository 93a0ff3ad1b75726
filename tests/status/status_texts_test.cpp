/*
 * Checks the status and operation text lookups from two sides. Rows pin exact texts for chosen
 * codes, then sweeps over wide ranges count the codes that have a text. The sweeps tell known from
 * unknown by the fallback text, so changing that wording breaks them too.
 */
#include "status/status_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StatusTexts, KnownAndUnknownStatuses) {
  const struct {
    int status;
    const char* text;
  } rows[] = {
      {0, "No error"},
      {4, "Key value not found"},
      {9, "End of file"},
      {12, "File not found"},
      {13, "Unknown error"},
      {19, "Unrecoverable error, File may be corrupt"},
      {36, "/T option was not specified"},
      {40, "Maximum number of transaction files (12) exceeded"},
      {59, "File already exists"},
      {84, "Record in use"},
      {85, "File in use"},
      {97, "Data message to small"},
      {98, "Internal TTS error"},
      {100, "File cannot take more records, or is damaged"},
      {120, "Out of Memory"},
      {121, "Unknown error"},
      {-1, "Unknown error"},
      // The whole value is compared: 265 is not 9 here.
      {265, "Unknown error"},
      {-32768, "Unknown error"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(StatusTextOf(static_cast<std::int16_t>(row.status)), row.text) << row.status;
  }
}

TEST(StatusTexts, ExactlyTheDocumentedCodesHaveTexts) {
  std::string missing;
  int known = 0;
  // The range passes one byte both ways, so a lookup that kept only the low byte would show: 265
  // would be found as 9.
  for (int status = -300; status <= 300; ++status) {
    const bool hasText = StatusTextOf(static_cast<std::int16_t>(status)) != "Unknown error";
    const bool gap = status < 0 || status == 13 || (status >= 31 && status <= 35) ||
                     (status >= 60 && status <= 73) || (status >= 75 && status <= 77) ||
                     status == 79 || status == 89 || status == 99 ||
                     (status >= 101 && status <= 119) || status > 120;
    // Exactly one may hold: a text inside a gap fails, and so does a documented code without one.
    EXPECT_NE(hasText, gap) << status;
    known += hasText ? 1 : 0;
  }
  // 0 to 120 is 121 codes; the gaps among them take 1 + 5 + 14 + 3 + 3 + 19 = 45, leaving 76.
  EXPECT_EQ(known, 76);
}

TEST(OperationTexts, KnownAndUnknownOperations) {
  const struct {
    unsigned operation;
    const char* text;
  } rows[] = {
      {0, "Open file"},          {5, "Read record equal to key"}, {15, "Get file statistics"},
      {16, "Unknown operation"}, {17, "Unknown operation"},       {18, "Unknown operation"},
      {19, "Begin transaction"}, {35, "Step to previous record"}, {36, "Unknown operation"},
      {55, "Unknown operation"}, {255, "Unknown operation"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(OperationTextOf(static_cast<std::uint16_t>(row.operation)), row.text)
        << row.operation;
  }
  int known = 0;
  // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop.
  for (unsigned op = 0; op <= 0xFFFF; ++op) {
    known += OperationTextOf(static_cast<std::uint16_t>(op)) != "Unknown operation" ? 1 : 0;
  }
  EXPECT_EQ(known, 33);
}

}  // namespace
