#include "errorfile/error_file_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recfile/record_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Opens path through the record file layer with the layout the file states.
std::vector<std::string> LayoutProblemsOf(const std::string& path, std::int16_t& status) {
  RecordFile file(path, nullptr, nullptr, 0);
  file.Open(BTR_MODE_READ_ONLY, "");
  status = file.GetStatus();
  std::vector<std::string> problems = ErrorFileLayoutProblems(file);
  file.Close();
  return problems;
}

TEST(ErrorFile, ANewFileHasTheLayoutAndIsNeverReplaced) {
  testsupport::TempDir dir;
  const std::string path = dir.File("messages.err");
  RecordFile file(path, nullptr, nullptr, 0);
  CreateErrorFile(file);
  ASSERT_EQ(file.GetStatus(), BTR_SUCCESS);
  EXPECT_FALSE(file.IsOpen());

  RecordFile again(path, nullptr, nullptr, 0);
  CreateErrorFile(again);
  EXPECT_EQ(again.GetStatus(), BTR_FILE_EXISTS);

  std::int16_t status = -1;
  EXPECT_TRUE(LayoutProblemsOf(path, status).empty());
  EXPECT_EQ(status, BTR_SUCCESS);
}

TEST(ErrorFile, AnotherLayoutIsNamed) {
  struct Case {
    const char* name;
    std::uint16_t recordLength;
    std::uint16_t keyLength;
    std::uint8_t keyType;
    std::vector<std::string> problems;
    std::uint16_t fileFlags = 0;
  };
  const std::vector<Case> cases = {
      {"longer records", 1000, 2, BTR_TYPE_INTEGER, {"records are 1000 bytes long, not 984"}},
      {"a string key",
       984,
       20,
       BTR_TYPE_STRING,
       {"the keys are not one unique 16-bit integer key on the number"}},
      {"an 8-byte key",
       984,
       8,
       BTR_TYPE_INTEGER,
       {"the keys are not one unique 16-bit integer key on the number"}},
      {"variable-length records",
       984,
       2,
       BTR_TYPE_INTEGER,
       {"records are of variable length"},
       BTR_FILE_VARIABLE_LENGTH},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".err");
    RecordFile file(path, nullptr, nullptr, 0);
    file.AddKey(1, c.keyLength, BTR_KEY_EXTENDED_TYPE, c.keyType, 0, 0);
    file.Create(c.fileFlags, c.recordLength, 4096, 0, BTR_CREATE_KEEP_EXISTING);
    ASSERT_EQ(file.GetStatus(), BTR_SUCCESS);
    std::int16_t status = -1;
    EXPECT_EQ(LayoutProblemsOf(path, status), c.problems);
    EXPECT_EQ(status, BTR_SUCCESS);
  }
}

}  // namespace
