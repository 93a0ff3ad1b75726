// What spreadsheets, other programs and people write comes into errfile as
// it is: every byte of a field, a file with a byte-order mark, another
// separator, the format by the extension in any letter case; a problem is
// told where it is, and a dry run tells everything without writing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/tool/errfile_fixture.h"

namespace {

using namespace std::string_literals;
using testsupport::ProgramResult;
using ErrfileInput = tooltest::Errfile;

// ASCII text as UTF-16 with its byte-order mark, as a spreadsheet saves
// "Unicode text".
std::string Utf16(const std::string& ascii, bool littleEndian) {
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : ascii) {
    bytes += littleEndian ? c : '\0';
    bytes += littleEndian ? '\0' : c;
  }
  return bytes;
}

TEST_F(ErrfileInput, AUtf8MarkIsReadAndUtf16IsRefusedByName) {
  const std::string csv = "number,name,text\r\n1,ONE,first\r\n";
  const std::string json = "[{\"number\": 1, \"name\": \"ONE\", \"text\": \"first\"}]\n";
  const struct {
    const char* file;
    std::string bytes;
    const char* refusal;  // null: imported
  } rows[] = {
      {"excel.csv", "\xEF\xBB\xBF" + csv, nullptr},
      {"mark.json", "\xEF\xBB\xBF" + json, nullptr},
      {"little.csv", Utf16(csv, true), "UTF-16 (little-endian)"},
      {"big.csv", Utf16(csv, false), "UTF-16 (big-endian)"},
      {"little.json", Utf16(json, true), "UTF-16 (little-endian)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = NewFile(std::string(row.file) + ".err");
    const std::string input = InputFile(row.file, row.bytes);
    const ProgramResult result = Run({"import", path, input});
    if (row.refusal == nullptr) {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(Run({"show", path, "1"}).out, "ONE\nfirst\n");
    } else {
      EXPECT_EQ(result.exitStatus, 3);
      EXPECT_EQ(result.err, "errfile: " + input + ": the input is " + row.refusal +
                                ", not UTF-8: convert it first, e.g. with iconv -f UTF-16 -t "
                                "UTF-8\nerrfile: nothing was written\n");
      EXPECT_EQ(Run({"list", path}).out, "");
    }
  }
  // Through a pipe the mark is taken as well.
  const std::string piped = NewFile("piped.err");
  const ProgramResult result = Run({"import", piped, "-", "--format", "csv"}, "\xEF\xBB\xBF" + csv);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(Run({"list", piped}).out, "1\tONE\n");
}

}  // namespace
