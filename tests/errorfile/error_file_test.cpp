/*
 * Works on files in a temporary directory to check how an error file is created, how a file of
 * another layout is described, and what moves its change count. The layout tests create a file
 * through the record file layer, then open it again read-only with a second object and collect the
 * differences in words. The last test keeps two ErrorFile objects open on one path, so that a
 * write through one must show in the count the other reports.
 */
#include "errorfile/error_file_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errorfile/error_file.h"
#include "recfile/record_file.h"
#include "recfile/record_manager.h"
#include "status/status_handler.h"
#include "tests/support/temp_dir.h"

namespace {

// Opens path through the record file layer with the layout the file states.
std::vector<std::string> LayoutProblemsOf(const std::string& path, std::int16_t& status) {
  RecordFile file(path, nullptr, nullptr, 0);
  file.Open(BTR_MODE_READ_ONLY, "");
  // Taken before the layout is asked for and the file closed, so that it tells how the opening
  // went.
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
  // Creation leaves the object closed: using the new file takes an Open of its own.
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
  // The layout asked for is 984-byte fixed records with a 2-byte integer key. Each case expects
  // one problem, even the string key, which differs in both length and type.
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
    // Btrieve counts key positions from 1, so the key starts at the record's first byte.
    file.AddKey(1, c.keyLength, BTR_KEY_EXTENDED_TYPE, c.keyType, 0, 0);
    file.Create(c.fileFlags, c.recordLength, 4096, 0, BTR_CREATE_KEEP_EXISTING);
    ASSERT_EQ(file.GetStatus(), BTR_SUCCESS);
    std::int16_t status = -1;
    EXPECT_EQ(LayoutProblemsOf(path, status), c.problems);
    EXPECT_EQ(status, BTR_SUCCESS);
  }
}

// What the editor asks before it reads its records again, through the
// record file layer's seam: the same count over reads and a failed write,
// another after a write through another file object, and none where the
// record manager cannot tell, or the file is not open.
TEST(ErrorFile, TheChangeCountMovesWithWritesAlone) {
  testsupport::TempDir dir;
  const std::string path = dir.File("messages.err");
  StatusHandler quiet(nullptr);
  ErrorFile shown(path, quiet);
  EXPECT_EQ(shown.ChangeCount(), std::nullopt);
  ASSERT_TRUE(shown.Create());
  ASSERT_TRUE(shown.Open(false));
  ErrorFile other(path, quiet);
  ASSERT_TRUE(other.Open(false));
  const std::optional<std::uint64_t> first = shown.ChangeCount();
  ASSERT_TRUE(first.has_value());
  // No record 5 exists yet, and a read that finds nothing must leave the count alone too.
  EXPECT_FALSE(shown.Read(5));
  EXPECT_EQ(shown.ChangeCount(), first);
  ASSERT_TRUE(other.Insert({5, "five", "a text"}));
  const std::optional<std::uint64_t> second = shown.ChangeCount();
  EXPECT_NE(second, first);
  // Number 5 is taken and the key is unique, so nothing is stored and the count stays.
  EXPECT_FALSE(other.Insert({5, "five again", ""}));
  EXPECT_EQ(shown.ChangeCount(), second);
  {
    // Replaces the record manager until the block ends; the check after it shows that the count is
    // then to be had again, unchanged.
    const ScopedRecordManager cannotTell(
        RecordManager{{}, {}, {}, {}, {}, [](const void*, std::uint64_t&) -> std::int16_t {
                        return BTR_INVALID_OPERATION;
                      }});
    EXPECT_EQ(shown.ChangeCount(), std::nullopt);
  }
  EXPECT_EQ(shown.ChangeCount(), second);
}

}  // namespace
