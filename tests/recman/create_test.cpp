// Creating files: the create buffer is checked before the disk is touched,
// an existing name is kept or replaced as asked, and Stat gives back what
// was created.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "internal/test_hooks.h"
#include "recman/btrcall.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/storage_check.h"
#include "tests/support/temp_dir.h"

namespace recmantest {
namespace {

using testsupport::CollatingSequence;
using testsupport::Create;
using testsupport::CreateBuffer;
using testsupport::CreateErrorFile;
using testsupport::EngineFile;
using testsupport::ErrorFileSpec;
using testsupport::FileSpec;
using testsupport::IntegrityCheck;
using testsupport::QueryText;
using testsupport::ReadAllBytes;
using testsupport::Segment;
using testsupport::WriteAll;

using Bytes = std::vector<std::uint8_t>;

// Sends create buffers to the engine and compares the status, the names in the folder and what
// Stat returns. A table of buffers, mostly small edits of the editor's file specification, drives
// one parameterized test for the buffer rules; the single tests cover names, publishing, replacing
// and the file at rest. The folder is listed to show that no temporary file or journal stays
// behind, and the names are sorted because directory iteration has no fixed order. Tests that set
// a hook must reset it, since it outlives the call it was set for.
std::vector<std::string> DirectoryEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Replaces the keys of the editor's file by a single key made of the given segments; record length
// and page size stay as they were.
FileSpec WithKey(std::vector<Segment> key) {
  FileSpec spec = ErrorFileSpec();
  spec.keys = {std::move(key)};
  return spec;
}

// Maps each byte to itself, which gives a well-formed table without changing the order of keys.
std::array<std::uint8_t, 256> IdentityTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<std::uint8_t>(i);
  return table;
}

// The buffer is a function, so it is built when its test runs and not while the table is
// initialised. The status also selects the checks: after anything but 0 the folder must be empty.
struct BufferCase {
  const char* title;
  std::function<Bytes()> buffer;
  std::int16_t status;
};

Bytes Spec(const FileSpec& spec) {
  return CreateBuffer(spec);
}

FileSpec Editor() {
  return ErrorFileSpec();
}

// A segment lists its position counted from 1, length, flags, extended type and, where needed, a
// null value. Rows that expect a failure are meant to break one rule each, so keep the rest of the
// specification valid when changing one.
const BufferCase BufferCases[] = {
    {"the editor's file", [] { return Spec(Editor()); }, BTR_SUCCESS},
    {"page size 512",
     [] {
       FileSpec s = Editor();
       // The editor's 984 bytes would not fit in a 512-byte page, so the record shrinks along with
       // it.
       s.recordLength = 500;
       s.pageSize = 512;
       return Spec(s);
     },
     BTR_SUCCESS},
    {"page size 4096",
     [] {
       FileSpec s = Editor();
       s.pageSize = 4096;
       return Spec(s);
     },
     BTR_SUCCESS},
    {"page size not a multiple of 512",
     [] {
       FileSpec s = Editor();
       // 984 bytes would fit in a page of 1000, so the page size is the only thing wrong.
       s.pageSize = 1000;
       return Spec(s);
     },
     BTR_PAGE_SIZE_ERROR},
    {"page size 4608",
     [] {
       FileSpec s = Editor();
       // 4608 is 9 * 512, so it passes the multiple rule and is refused for being too large.
       s.pageSize = 4608;
       return Spec(s);
     },
     BTR_PAGE_SIZE_ERROR},
    {"page size 0",
     [] {
       FileSpec s = Editor();
       // Zero is a multiple of 512 too and needs its own refusal. No record fits in it either, so
       // this status also shows that the page size is judged before the record length.
       s.pageSize = 0;
       return Spec(s);
     },
     BTR_PAGE_SIZE_ERROR},
    {"record length 3",
     [] {
       FileSpec s = Editor();
       s.recordLength = 3;
       s.keys = {};
       return Spec(s);
     },
     BTR_INVALID_RECORD_LENGTH},
    {"record length that fills the page",
     [] {
       FileSpec s = Editor();
       // Six bytes of the 1024-byte page are not available to a record: 1018 is the longest that
       // fits, and 1019 in the next row is refused.
       s.recordLength = 1018;
       return Spec(s);
     },
     BTR_SUCCESS},
    {"record length beyond the page",
     [] {
       FileSpec s = Editor();
       s.recordLength = 1019;
       return Spec(s);
     },
     BTR_INVALID_RECORD_LENGTH},
    {"duplicates take room in the page",
     [] {
       FileSpec s = WithKey({{1, 2, 0x0101, 1}});
       // Without duplicates 1011 would be well under the limit of 1018. The flag 0x0001 in 0x0101
       // allows duplicates, and their room in the page makes this record too long.
       s.recordLength = 1011;
       return Spec(s);
     },
     BTR_INVALID_RECORD_LENGTH},
    {"no keys",
     [] {
       FileSpec s = Editor();
       s.keys = {};
       return Spec(s);
     },
     BTR_SUCCESS},
    {"24 keys",
     [] {
       FileSpec s = Editor();
       s.keys.assign(24, {{1, 2, 0x0101, 1}});
       // The larger page leaves room for the duplicates of 24 keys. The row with 25 keys uses it
       // as well, so that only the count is at fault there.
       s.pageSize = 4096;
       return Spec(s);
     },
     BTR_SUCCESS},
    {"25 keys",
     [] {
       FileSpec s = Editor();
       s.keys.assign(25, {{1, 2, 0x0101, 1}});
       s.pageSize = 4096;
       return Spec(s);
     },
     BTR_INVALID_KEY_COUNT},
    {"25 segments",
     [] {
       // The limit counts segments, not just keys: this is one key of 25 segments, only 50 bytes
       // long in all.
       FileSpec s = WithKey(std::vector<Segment>(25, Segment{1, 2, 0, 0}));
       return Spec(s);
     },
     BTR_INVALID_KEY_COUNT},
    {"key number count beyond the specs given",
     [] {
       Bytes b = Spec(Editor());
       // Raises the key count to 2 while the buffer still ends after one key specification. Two
       // would need 16 + 2 * 16 = 48 bytes, and there are 32.
       b[4] = 2;
       return b;
     },
     BTR_DATA_BUFFER_TOO_SHORT},
    {"buffer shorter than a file spec",
     [] {
       Bytes b = Spec(Editor());
       b.resize(10);
       return b;
     },
     BTR_DATA_BUFFER_TOO_SHORT},
    {"key at position 0",
     [] {
       return Spec(WithKey({{0, 2, 0x0100, 1}}));
     },
     BTR_INVALID_KEY_POSITION},
    {"key past the record end",
     [] {
       // The key's last byte would be 984 + 2 - 1 = 985, one past the record. Position 983 in the
       // next row ends exactly on 984.
       return Spec(WithKey({{984, 2, 0x0100, 1}}));
     },
     BTR_INVALID_KEY_POSITION},
    {"key at the record end",
     [] {
       return Spec(WithKey({{983, 2, 0x0100, 1}}));
     },
     BTR_SUCCESS},
    {"integer of 3 bytes",
     [] {
       return Spec(WithKey({{1, 3, 0x0100, 1}}));
     },
     BTR_INVALID_KEY_LENGTH},
    {"integer of 8 bytes",
     [] {
       return Spec(WithKey({{1, 8, 0x0100, 1}}));
     },
     BTR_SUCCESS},
    {"segment of length 0",
     [] {
       return Spec(WithKey({{1, 0, 0, 0}}));
     },
     BTR_INVALID_KEY_LENGTH},
    {"length-prefixed of 1 byte",
     [] {
       // The single byte would be taken up by the length prefix, leaving none for the text.
       return Spec(WithKey({{1, 1, 0x0100, 10}}));
     },
     BTR_INVALID_KEY_LENGTH},
    {"key of 256 bytes",
     [] {
       // The limit applies to the whole key and not to a segment: 200 + 56 = 256 is refused, 200 +
       // 55 = 255 is accepted.
       return Spec(WithKey({{1, 200, 0}, {201, 56, 0}}));
     },
     BTR_INVALID_KEY_LENGTH},
    {"key of 255 bytes",
     [] {
       return Spec(WithKey({{1, 200, 0}, {201, 55, 0}}));
     },
     BTR_SUCCESS},
    {"float key",
     [] {
       return Spec(WithKey({{1, 4, 0x0100, 2}}));
     },
     BTR_KEY_TYPE_ERROR},
    {"unknown extended type",
     [] {
       return Spec(WithKey({{1, 4, 0x0100, 99}}));
     },
     BTR_KEY_TYPE_ERROR},
    {"binary flag without extended type",
     [] {
       return Spec(WithKey({{1, 4, 0x0004, 0}}));
     },
     BTR_SUCCESS},
    {"case-insensitive integer",
     [] {
       // 0x0500 is 0x0100 for the extended type plus 0x0400 for ignoring case, which makes no
       // sense for an integer.
       return Spec(WithKey({{1, 2, 0x0500, 1}}));
     },
     BTR_INCONSISTENT_KEY_FLAGS},
    {"case-insensitive with collating sequence",
     [] {
       FileSpec s = WithKey({{3, 10, 0x0420, 0}});
       // A valid table is supplied, so the refusal comes from combining 0x0400 with 0x0020 and not
       // from a missing sequence.
       s.collatingSequence = CollatingSequence(IdentityTable());
       return Spec(s);
     },
     BTR_INCONSISTENT_KEY_FLAGS},
    {"segments disagreeing on duplicates",
     [] {
       // The first segment has the duplicates flag 0x0001 and the second lacks it, though both
       // belong to one key.
       return Spec(WithKey({{1, 2, 0x0101, 1}, {3, 4, 0x0000, 0}}));
     },
     BTR_INCONSISTENT_KEY_FLAGS},
    {"manual key flag",
     [] {
       return Spec(WithKey({{1, 2, 0x0300, 1}}));
     },
     BTR_INCONSISTENT_KEY_FLAGS},
    {"supplemental flag",
     [] {
       return Spec(WithKey({{1, 2, 0x0180, 1}}));
     },
     BTR_INCONSISTENT_KEY_FLAGS},
    {"collating sequence asked for and missing",
     [] {
       return Spec(WithKey({{3, 10, 0x0020, 0}}));
     },
     BTR_INVALID_COLLATING_SEQUENCE},
    {"collating sequence without its signature",
     [] {
       FileSpec s = WithKey({{3, 10, 0x0020, 0}});
       // Starts from a good table and then clears its first byte, so the signature is the only
       // difference from the accepted row that follows.
       s.collatingSequence = CollatingSequence(IdentityTable());
       (*s.collatingSequence)[0] = 0;
       return Spec(s);
     },
     BTR_INVALID_COLLATING_SEQUENCE},
    {"collating sequence",
     [] {
       FileSpec s = WithKey({{3, 10, 0x0020, 0}});
       s.collatingSequence = CollatingSequence(IdentityTable());
       return Spec(s);
     },
     BTR_SUCCESS},
    {"24 segments and a collating sequence, 665 bytes",
     [] {
       FileSpec s = Editor();
       s.keys.assign(24, {{3, 10, 0x0121, 0}});
       s.pageSize = 4096;
       s.collatingSequence = CollatingSequence(IdentityTable());
       // The file specification and 24 key specifications take 16 + 24 * 16 = 400 bytes, and the
       // collating sequence adds 265.
       Bytes b = Spec(s);
       // If the size ever differs, the empty buffer cannot be created and the row fails, instead
       // of passing for a buffer of another size.
       return b.size() == 665 ? b : Bytes{};
     },
     BTR_SUCCESS},
    {"every key type and flag",
     [] {
       FileSpec s = Editor();
       // The two segments of the second key share 0x0103 but differ in 0x0040 and 0x0400, so flags
       // outside the shared ones may vary within a key. The third key sets 0x0020 and is the
       // reason for the table below.
       s.keys = {{{1, 2, 0x0100, 1}},
                 {{3, 8, 0x0103 | 0x0040, 10}, {11, 4, 0x0103 | 0x0400, 11}},
                 {{20, 6, 0x0109 | 0x0020, 0, ' '}},
                 {{30, 4, 0x0100, 14}}};
       s.collatingSequence = CollatingSequence(IdentityTable());
       return Spec(s);
     },
     BTR_SUCCESS},
};

// GoogleTest finds this overload by argument lookup and prints the title for a failed row instead
// of the raw bytes of the struct.
void PrintTo(const BufferCase& row, std::ostream* out) {
  *out << row.title;
}

class CreateBufferTest : public testing::TestWithParam<BufferCase> {};

TEST_P(CreateBufferTest, StatusAndNothingLeftOnFailure) {
  testsupport::TempDir dir;
  const std::string path = dir.File("NEW.ERR");
  const Bytes buffer = GetParam().buffer();
  EXPECT_EQ(Create(path, buffer), GetParam().status);
  if (GetParam().status != 0) {
    // An empty listing also rules out a file left under a temporary name.
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
    return;
  }
  // Listed before the file is opened, because an open file can have a WAL beside it.
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"NEW.ERR"});
  EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS);
  Bytes statistics;
  ASSERT_EQ(file.Stat(statistics), BTR_SUCCESS);
  // Stat gives the buffer back as created, the record count included.
  EXPECT_EQ(statistics, buffer);
}

INSTANTIATE_TEST_SUITE_P(Create, CreateBufferTest, testing::ValuesIn(BufferCases),
                         testsupport::ByTitle());

TEST(CreateTest, ASegmentLeftOpenAfterTheLastKeyIsNotKept) {
  testsupport::TempDir dir;
  const std::string path = dir.File("OPEN.ERR");
  Bytes buffer = CreateBuffer(ErrorFileSpec());
  // The first of these two segments carries 0x0010, which says that another segment follows.
  const Bytes dangling = CreateBuffer(WithKey({{3, 4, 0x0010, 0}, {7, 2, 0, 0}}));
  // Bytes 16 to 31 are that first segment alone, so the buffer ends with a segment whose
  // continuation is absent. The key count in the header is still 1.
  buffer.insert(buffer.end(), dangling.begin() + 16, dangling.begin() + 32);
  ASSERT_EQ(buffer.size(), 48u);
  ASSERT_EQ(Create(path, buffer), BTR_SUCCESS);
  EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS);
  Bytes statistics;
  ASSERT_EQ(file.Stat(statistics), BTR_SUCCESS);
  // Stat returns the 16-byte file specification and the one complete key; the 16 bytes of the
  // dangling segment are gone.
  EXPECT_EQ(statistics, Bytes(buffer.begin(), buffer.begin() + 32));
}

TEST(CreateTest, StatCountsTheRecords) {
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS);
  // 300 does not fit in one byte (0x2C, then 0x01), so both bytes of the count are put to the
  // test.
  for (std::int16_t n = 0; n < 300; ++n)
    ASSERT_EQ(file.Insert(n), BTR_SUCCESS);
  Bytes statistics;
  ASSERT_EQ(file.Stat(statistics), BTR_SUCCESS);
  ASSERT_EQ(statistics.size(), 32u);
  EXPECT_EQ(statistics[6] | statistics[7] << 8, 300);
  EXPECT_EQ(statistics[0] | statistics[1] << 8, 984);
  EXPECT_EQ(statistics[2] | statistics[3] << 8, 1024);
  EXPECT_EQ(statistics[4], 1);
  // The key specification starts at 16, with its flags at 16 + 4 = 20 and its extended type at 16
  // + 10 = 26.
  EXPECT_EQ(statistics[20] | statistics[21] << 8, 0x0100);
  EXPECT_EQ(statistics[26], 1);
}

TEST(CreateTest, KeepsAnExistingNameUntouched) {
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  const std::string text = "someone's text";
  WriteAll(path, text);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_EQ(CreateErrorFile(path), BTR_FILE_EXISTS);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(ReadAllBytes(path), Bytes(text.begin(), text.end()));
  // The same contents could also come from a rewrite; the modification time would give that away.
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"BTRIEVE.ERR"});

  std::filesystem::create_directory(dir.File("FOLDER.ERR"));
  EXPECT_EQ(CreateErrorFile(dir.File("FOLDER.ERR")), BTR_FILE_EXISTS);
  // The final argument 0 asks for the existing name to be replaced. A folder cannot be, so the
  // status differs from the plain create above.
  EXPECT_EQ(Create(dir.File("FOLDER.ERR"), CreateBuffer(ErrorFileSpec()), 0),
            BTR_INVALID_FILE_NAME);
}

TEST(CreateTest, NameTakenWhileBuildingIsKept) {
  for (bool linkPublish : {false, true}) {
    SCOPED_TRACE(linkPublish ? "link and unlink" : "rename without replace");
    testsupport::TempDir dir;
    const std::string path = dir.File("RACE.ERR");
    // Selects how the finished temporary file gets its real name. Both ways must fail when the
    // name is already taken, without overwriting it.
    recman::testhooks::ForceLinkPublish(linkPublish);
    // The hook runs once the new file is complete but before it is published, so the name is still
    // free when the create starts and taken when it ends.
    recman::testhooks::SetBeforePublish([&] { WriteAll(path, "the other creator"); });
    EXPECT_EQ(CreateErrorFile(path), BTR_FILE_EXISTS);
    // The hook holds a reference to path, which ends with this pass of the loop, so it must be
    // removed here.
    recman::testhooks::SetBeforePublish({});
    recman::testhooks::ForceLinkPublish(false);
    EXPECT_EQ(ReadAllBytes(path).size(), std::string("the other creator").size());
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"RACE.ERR"});
  }
}

TEST(CreateTest, LinkPublishCreatesAsRenameDoes) {
  testsupport::TempDir dir;
  const std::string path = dir.File("LINKED.ERR");
  recman::testhooks::ForceLinkPublish(true);
  EXPECT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  recman::testhooks::ForceLinkPublish(false);
  // Linking gives the file a second name for a moment; a single entry shows that the temporary one
  // was unlinked.
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"LINKED.ERR"});
  EngineFile file;
  EXPECT_EQ(file.Open(path), BTR_SUCCESS);
}

TEST(CreateTest, ReplacingEmptiesOurFileAndTakesTheNewDefinition) {
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  {
    // The block ends the life of this file object, so the file is no longer open when the second
    // replacement is tried.
    EngineFile file;
    ASSERT_EQ(file.Open(path), BTR_SUCCESS);
    ASSERT_EQ(file.Insert(1), BTR_SUCCESS);
    // Replacing a file this process has open would pull it from under it.
    EXPECT_EQ(Create(path, CreateBuffer(ErrorFileSpec()), 0), BTR_FILE_IN_USE);
  }
  FileSpec other = ErrorFileSpec();
  // A page size different from the first file's lets Stat tell the new definition from the old
  // one.
  other.pageSize = 2048;
  ASSERT_EQ(Create(path, CreateBuffer(other), 0), BTR_SUCCESS);
  EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS);
  Bytes statistics;
  ASSERT_EQ(file.Stat(statistics), BTR_SUCCESS);
  EXPECT_EQ(statistics, CreateBuffer(other));
  std::int16_t number = 1;
  // Record 1 was inserted before the replacement and must be gone with the old contents.
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_KEY_NOT_FOUND);
  // Closed before the listing below, which expects the database file alone.
  EXPECT_EQ(file.Close(), BTR_SUCCESS);
  EXPECT_EQ(IntegrityCheck(path), "ok");
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"BTRIEVE.ERR"});
}

TEST(CreateTest, ReplacingAForeignFile) {
  testsupport::TempDir dir;
  const std::string path = dir.File("OLD.TXT");
  WriteAll(path, "not ours");
  ASSERT_EQ(Create(path, CreateBuffer(ErrorFileSpec()), 0), BTR_SUCCESS);
  EngineFile file;
  EXPECT_EQ(file.Open(path), BTR_SUCCESS);
}

TEST(CreateTest, AJournalBesideTheNameIsNeverAdopted) {
  for (const char* suffix : {"-wal", "-journal"}) {
    SCOPED_TRACE(suffix);
    testsupport::TempDir dir;
    const std::string path = dir.File("ORPHAN.ERR");
    // Only the journal exists, not the database. SQLite could take it for the journal of a new
    // file with that name and play its contents into it, so the create has to fail.
    WriteAll(path + suffix, "left behind by a deleted database");
    EXPECT_EQ(CreateErrorFile(path), BTR_FILE_CREATION_ERROR);
    // The journal is left where it was, and no file appears under the requested name.
    EXPECT_EQ(DirectoryEntries(dir.Path()),
              std::vector<std::string>{std::string("ORPHAN.ERR") + suffix});
  }
}

TEST(CreateTest, OtherKeyNumbersAndNames) {
  testsupport::TempDir dir;
  EXPECT_EQ(Create(dir.File("A.ERR"), CreateBuffer(ErrorFileSpec()), 1), BTR_INVALID_KEY_NUMBER);
  EXPECT_EQ(Create(dir.File("missing/A.ERR"), CreateBuffer(ErrorFileSpec())),
            BTR_FILE_CREATION_ERROR);
  EXPECT_EQ(Create("", CreateBuffer(ErrorFileSpec())), BTR_INVALID_FILE_NAME);
  // No room left in the name for SQLite's journal beside it.
  EXPECT_EQ(CreateErrorFile(dir.File(std::string(252, 'n'))), BTR_INVALID_FILE_NAME);
  // None of the refused creates above may leave anything in the folder.
  EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
  // With a regular file in place of the folder the name itself counts as invalid, while a folder
  // that does not exist gave a creation error.
  WriteAll(dir.File("plain"), "a file where a folder should be");
  EXPECT_EQ(CreateErrorFile(dir.File("plain/A.ERR")), BTR_INVALID_FILE_NAME);
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"plain"});
}

TEST(CreateTest, NamesWithCharactersThatMeanSomethingInAUri) {
  testsupport::TempDir dir;
  // Read as a URI, the name would end at the question mark, mode=memory would keep the data off
  // the disk and %41 would turn into A. The last two escapes are one accented letter in UTF-8.
  const std::string name = "a?mode=memory&vfs=unix-none#x%41 \xC3\xA9.ERR";
  const std::string path = dir.File(name);
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  {
    EngineFile file;
    ASSERT_EQ(file.Open(path), BTR_SUCCESS);
    ASSERT_EQ(file.Insert(1), BTR_SUCCESS);
  }
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{name});
  // A second open finds the record only if the first one stored it under exactly this name on
  // disk.
  EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS);
  std::int16_t number = 1;
  EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number), BTR_SUCCESS);
}

// Names SQLite would take for an in-memory database or a URI of its own,
// given relative to the working folder, are plain file names.
TEST(CreateTest, NamesSqliteReadsItsOwnWayAreFileNames) {
  testsupport::TempDir dir;
  const std::filesystem::path working = std::filesystem::current_path();
  // An absolute path starts with a slash and would hide the special prefixes, so the names are
  // used bare from inside the folder. The working folder belongs to the whole process and is set
  // back after the loop.
  std::filesystem::current_path(dir.Path());
  const std::vector<std::string> names{":memory:", "file:A.ERR", "file::memory:?cache=shared"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(CreateErrorFile(name), BTR_SUCCESS);
    {
      EngineFile file;
      ASSERT_EQ(file.Open(name), BTR_SUCCESS);
      ASSERT_EQ(file.Insert(3, "three"), BTR_SUCCESS);
    }
    // An in-memory database would have lost its record when the first file object went away.
    EngineFile file;
    ASSERT_EQ(file.Open(name), BTR_SUCCESS);
    std::int16_t number = 3;
    std::string stored;
    EXPECT_EQ(file.Get(BTR_OP_GET_EQUAL, number, &stored), BTR_SUCCESS);
    EXPECT_EQ(stored, "three");
  }
  std::filesystem::current_path(working);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(DirectoryEntries(dir.Path()), sorted);
}

TEST(CreateTest, AtRestTheFileIsOneFileOfOurFormat) {
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  {
    EngineFile file;
    ASSERT_EQ(file.Open(path), BTR_SUCCESS);
    ASSERT_EQ(file.Insert(7, "seven"), BTR_SUCCESS);
    EXPECT_GT(DirectoryEntries(dir.Path()).size(), 1u);  // the WAL while open
  }
  // The WAL seen inside the block is gone after the close, so the one file holds everything and
  // can be copied by itself.
  EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"BTRIEVE.ERR"});
  EXPECT_EQ(QueryText(path, "PRAGMA application_id"), std::to_string(0x5643524D));
  EXPECT_EQ(QueryText(path, "PRAGMA user_version"), "1");
  EXPECT_EQ(QueryText(path, "PRAGMA journal_mode"), "wal");
  // Keys are stored so that comparing bytes gives numeric order: high byte first, with the sign
  // bit flipped. 7 is 0x0007 and becomes 8007, while -1 would be 7FFF and sort before it.
  EXPECT_EQ(QueryText(path, "SELECT hex(k0) FROM records"), "8007");
  // The short name "seven" does not shorten the row; the record is stored at its full fixed
  // length.
  EXPECT_EQ(QueryText(path, "SELECT length(data) FROM records"), "984");
}

}  // namespace
}  // namespace recmantest
