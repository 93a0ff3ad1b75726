// Opening files: names, modes, position blocks, and files that are not ours,
// which are refused without being touched.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace recmantest {
namespace {

using testsupport::CreateErrorFile;
using testsupport::EngineFile;
using testsupport::NameKey;
using testsupport::ReadAllBytes;
using testsupport::RecordOf;
using testsupport::WriteAll;

using Bytes = std::vector<std::uint8_t>;

// Runs SQL through a connection of its own, outside the engine, which is how the cases below alter
// a file the engine made. A failed ASSERT returns from this function only: the test is marked as
// failed, but the caller carries on.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The text belongs to SQLite and is gone after sqlite3_free, so it is copied first. SQLite
  // leaves the pointer null on success, and a std::string may not be built from null.
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  // Checked only after the close, so that failing SQL does not leave the connection open.
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Leaves a valid file with keys 0 to records - 1, each with a 70-character name; the default of 0
// gives a file with no records. The cases then spoil one thing in it, so that a refusal can be
// traced to that change.
void OurFile(const std::string& path, int records = 0) {
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS);
  for (int n = 0; n < records; ++n)
    ASSERT_EQ(file.Insert(static_cast<std::int16_t>(n), std::string(70, 'x')), BTR_SUCCESS);
}

// A database caught in the middle of a transaction, as a crash leaves it:
// copied with its journal while a writer is at work on the original.
void CaughtMidTransaction(const std::string& path, const char* journalMode) {
  // The writer works on a second file, so its rollback and close cannot tidy away the state that
  // was copied to path.
  const std::string source = path + ".source";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
  // With a cache of two pages SQLite has to spill uncommitted pages to disk before any commit. The
  // inserts double the rows from 1 to 2, 4 and 8, about 24000 bytes, far more than the cache
  // holds. In DELETE mode the spill leaves a database that needs its journal; in WAL mode the
  // pages stay in the log, because automatic checkpoints are off.
  const std::string setup = std::string("PRAGMA journal_mode=") + journalMode +
                            "; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=2;"
                            "CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(3000));"
                            "BEGIN; INSERT INTO t SELECT randomblob(3000) FROM t;"
                            "INSERT INTO t SELECT randomblob(3000) FROM t;"
                            "INSERT INTO t SELECT randomblob(3000) FROM t;";
  ASSERT_EQ(sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // SQLite finds side files by name, so the copy's journal must carry the same suffix after the
  // new path.
  const std::string journal = std::string(journalMode) == "WAL" ? "-wal" : "-journal";
  // The copy drops this scratch connection's locks; nothing else uses it.
  std::filesystem::copy_file(source, path);
  // Both copies must be made before the ROLLBACK, which in DELETE mode removes the journal.
  std::filesystem::copy_file(source + journal, path + journal);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::filesystem::remove(source);
  std::filesystem::remove(source + journal);
  // Removing a file that is not there is no error for std::filesystem::remove, so the same three
  // lines serve both journal modes.
  std::filesystem::remove(source + "-shm");
}

// One row of the table: make must leave something at path, and may leave side files next to it,
// which the test then watches as well.
struct ForeignCase {
  const char* title;
  std::function<void(const std::string& path)> make;
};

// The rows run from files that are not SQLite at all, through databases of other programs, to our
// own files with a single thing changed. The later ones open as databases without trouble, so they
// can be told apart only by their version, schema, layout or header.
const ForeignCase ForeignCases[] = {
    {"an empty file", [](const std::string& p) { WriteAll(p, Bytes{}); }},
    {"random bytes",
     [](const std::string& p) {
       // The seed is fixed, and the standard defines the output of mt19937, so each run writes the
       // same 8192 bytes.
       std::mt19937 random(1);
       Bytes bytes(8192);
       for (auto& b : bytes)
         b = static_cast<std::uint8_t>(random());
       WriteAll(p, bytes);
     }},
    {"a text file",
     [](const std::string& p) {
       const std::string text = "Error 1: something\n";
       WriteAll(p, Bytes(text.begin(), text.end()));
     }},
    {"an SQLite header and nothing more",
     [](const std::string& p) {
       // The text has 15 characters; the resize to 100 supplies the zero byte that completes
       // SQLite's 16-byte signature and fills the rest of the 100-byte header with zeros. The
       // signature is thus right while the page size and all the other fields are not.
       const std::string text = "SQLite format 3";
       Bytes bytes(text.begin(), text.end());
       bytes.resize(100, 0);
       WriteAll(p, bytes);
     }},
    {"another program's database", [](const std::string& p) { Sql(p, "CREATE TABLE t(x)"); }},
    {"our application id without our tables",
     [](const std::string& p) { Sql(p, "PRAGMA application_id=1447252557; CREATE TABLE t(x)"); }},
    {"a newer format version",
     [](const std::string& p) {
       OurFile(p);
       // The tables stay exactly as the engine made them, so the version number alone has to cause
       // the refusal.
       Sql(p, "PRAGMA user_version=2");
     }},
    {"an extra table",
     [](const std::string& p) {
       OurFile(p);
       Sql(p, "CREATE TABLE extra(x)");
     }},
    {"a trigger",
     [](const std::string& p) {
       OurFile(p);
       // With this trigger in place an ordinary insert would empty the table, although the tables
       // and columns themselves look right.
       Sql(p, "CREATE TRIGGER t AFTER INSERT ON records BEGIN DELETE FROM records; END");
     }},
    {"an extra column",
     [](const std::string& p) {
       OurFile(p);
       Sql(p, "ALTER TABLE records ADD COLUMN z");
     }},
    {"a definition that is not valid",
     [](const std::string& p) {
       OurFile(p);
       Sql(p, "UPDATE layout SET definition = x'D803E803010000000000000000000000'");
     }},
    {"a definition with trailing bytes",
     [](const std::string& p) {
       OurFile(p);
       // The valid definition comes first and one zero byte follows, so a reader that stops once
       // it has all its fields would not notice.
       Sql(p, "UPDATE layout SET definition = definition || x'00'");
     }},
    {"our file cut in half",
     [](const std::string& p) {
       // The 200 records make the file large enough for the cut to take away real content, while
       // the header at the start survives.
       OurFile(p, 200);
       std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
     }},
    {"our file with its first page wiped",
     [](const std::string& p) {
       OurFile(p, 10);
       Bytes bytes = ReadAllBytes(p);
       // These 100 bytes are the SQLite header; what follows them, records included, is written
       // back as it was.
       std::fill(bytes.begin(), bytes.begin() + 100, 0);
       WriteAll(p, bytes);
     }},
    {"our file switched to a rollback journal",
     [](const std::string& p) {
       OurFile(p, 5);
       // Leaving WAL mode is stored in the file: SQLite rewrites the version bytes in the header,
       // so the change outlasts this connection.
       Sql(p, "PRAGMA journal_mode=DELETE");
     }},
    {"our file whose header names no read version",
     [](const std::string& p) {
       OurFile(p, 5);
       Bytes bytes = ReadAllBytes(p);
       // Offset 19 of the SQLite header holds the read version, which is 1 for a rollback journal
       // and 2 for WAL; 0 is neither.
       bytes[19] = 0;
       WriteAll(p, bytes);
     }},
    {"a database with a WAL left by a crash",
     [](const std::string& p) { CaughtMidTransaction(p, "WAL"); }},
    {"a database with a hot journal",
     [](const std::string& p) { CaughtMidTransaction(p, "DELETE"); }},
    // SQLite names the side files after the link's target.
    {"a link to our file with another database's hot journal beside it",
     [](const std::string& p) {
       // The journal must sit beside the target as FOREIGN.ERR.real-journal to be found. An
       // ordinary SQLite open through the link could take it for the target's own and play foreign
       // pages back into a good file, so here the check that nothing changed matters as much as
       // the status.
       const std::string real = p + ".real";
       OurFile(real, 5);
       CaughtMidTransaction(p + ".other", "DELETE");
       std::filesystem::rename(p + ".other-journal", real + "-journal");
       std::filesystem::remove(p + ".other");
       std::filesystem::create_symlink(real, p);
     }},
};

// GoogleTest finds this by its name and argument types, and prints the title instead of the raw
// bytes of the struct.
void PrintTo(const ForeignCase& row, std::ostream* out) {
  *out << row.title;
}

// Keyed by file name, so a side file that appears or vanishes makes two snapshots differ. The
// times catch a file that was rewritten with the same bytes.
struct Snapshot {
  std::map<std::string, Bytes> contents;
  std::map<std::string, std::filesystem::file_time_type> times;
  bool operator==(const Snapshot&) const = default;
};

// Looks at one level only and reads each entry as a file, so the cases must not create folders in
// dir.
Snapshot Take(const std::filesystem::path& dir) {
  Snapshot snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    snapshot.contents[name] = ReadAllBytes(entry.path().string());
    snapshot.times[name] = entry.last_write_time();
  }
  return snapshot;
}

class ForeignFileTest : public testing::TestWithParam<ForeignCase> {};

// The snapshot is taken after make, so journals and links that belong to the case count as part of
// what must survive. The three opens and the create all run against the same files, and one
// comparison at the end covers them together.
TEST_P(ForeignFileTest, IsRefusedAndLeftAsItWas) {
  testsupport::TempDir dir;
  const std::string path = dir.File("FOREIGN.ERR");
  GetParam().make(path);
  const Snapshot before = Take(dir.Path());
  // Ordinary, read-only and exclusive opening may take different paths to the file, so each must
  // refuse it.
  for (std::int8_t mode : {std::int8_t{0}, std::int8_t{-2}, std::int8_t{-4}}) {
    EngineFile file;
    EXPECT_EQ(file.Open(path, mode), BTR_NOT_OUR_FILE) << "mode " << int{mode};
  }
  // Creating without replace leaves it alone too.
  EXPECT_EQ(CreateErrorFile(path), BTR_FILE_EXISTS);
  // EXPECT_TRUE keeps a failure from printing the full contents of both snapshots.
  EXPECT_TRUE(Take(dir.Path()) == before);
}

INSTANTIATE_TEST_SUITE_P(Open, ForeignFileTest, testing::ValuesIn(ForeignCases),
                         testsupport::ByTitle());

TEST(OpenTest, AFifoIsRefusedWithoutWaitingForAWriter) {
  testsupport::TempDir dir;
  const std::string path = dir.File("PIPE.ERR");
  // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does
  // here, so an open that waits would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EngineFile file;
  EXPECT_EQ(file.Open(path), BTR_NOT_OUR_FILE);
}

TEST(OpenTest, Names) {
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  // Calls BTRCALL directly, since these rows need a key length that disagrees with the buffer.
  // BTRCALL takes a pointer it may write through, hence the copy; an empty key is passed as null.
  // A successful open is closed again at once, so no row meets a handle left by the one before.
  const auto open = [](const Bytes& key, std::uint8_t keyLength, std::int8_t mode = 0) {
    std::array<std::uint8_t, 128> block{};
    Bytes copy = key;
    std::uint16_t length = 0;
    const std::int16_t status = BTRCALL(BTR_OP_OPEN, block.data(), nullptr, &length,
                                        copy.empty() ? nullptr : copy.data(), keyLength, mode);
    if (status == BTR_SUCCESS) BTRCALL(BTR_OP_CLOSE, block.data(), nullptr, &length, nullptr, 0, 0);
    return status;
  };
  const Bytes good = NameKey(path);
  // Counts the final zero byte. For a path of 20 characters size is 21: a key length of 21 is
  // accepted, while 20 hides the zero byte and gives BTR_INVALID_FILE_NAME. Key lengths are one
  // byte, so the temporary path must stay short.
  const auto size = static_cast<std::uint8_t>(good.size());
  const Bytes noZero(path.begin(), path.end());
  const struct {
    const char* title;
    Bytes key;
    std::uint8_t keyLength;
    std::int8_t mode;
    std::int16_t status;
  } rows[] = {
      {"the path and a zero byte", good, size, 0, BTR_SUCCESS},
      {"a longer key buffer",
       [&] {
         Bytes k = good;
         // 255 is the largest key length a byte can hold. The path and its zero byte stay in
         // front, and the x characters after them must be ignored.
         k.resize(255, 'x');
         return k;
       }(),
       255, 0, BTR_SUCCESS},
      {"no zero byte within the key length", noZero, static_cast<std::uint8_t>(noZero.size()), 0,
       BTR_INVALID_FILE_NAME},
      {"the zero byte just past the key length", good, static_cast<std::uint8_t>(size - 1), 0,
       BTR_INVALID_FILE_NAME},
      {"an empty name", {0}, 1, 0, BTR_INVALID_FILE_NAME},
      {"a key length of 0", good, 0, 0, BTR_INVALID_FILE_NAME},
      {"no key buffer", {}, 10, 0, BTR_INVALID_FILE_NAME},
      {"a directory", NameKey(dir.Path().string()),
       static_cast<std::uint8_t>(dir.Path().string().size() + 1), 0, BTR_INVALID_FILE_NAME},
      {"a missing file", NameKey(dir.File("MISSING.ERR")),
       static_cast<std::uint8_t>(dir.File("MISSING.ERR").size() + 1), 0, BTR_FILE_NOT_FOUND},
      {"a missing folder", NameKey(dir.File("no/B.ERR")),
       static_cast<std::uint8_t>(dir.File("no/B.ERR").size() + 1), 0, BTR_FILE_NOT_FOUND},
      {"accelerated mode", good, size, -1, 0},
      {"verify mode", good, size, -3, 0},
      {"an unknown mode", good, size, 3, 6},
      {"another unknown mode", good, size, -5, 6},
  };
  for (const auto& row : rows)
    EXPECT_EQ(open(row.key, row.keyLength, row.mode), row.status) << row.title;
}

TEST(OpenTest, ModesBetweenHandlesOfOneProcess) {
  // Modes 0, -1, -2 and -3 share the file in the pairs tried here, while -4 tolerates no other
  // handle, not even another -4, whichever side comes first.
  const struct {
    std::int8_t first;
    std::int8_t second;
    std::int16_t status;
  } rows[] = {
      {0, 0, BTR_SUCCESS},
      {0, -2, BTR_SUCCESS},
      {-2, 0, BTR_SUCCESS},
      {-1, -3, BTR_SUCCESS},
      {0, -4, BTR_INCOMPATIBLE_MODE},
      {-2, -4, BTR_INCOMPATIBLE_MODE},
      {-4, 0, BTR_INCOMPATIBLE_MODE},
      {-4, -2, BTR_INCOMPATIBLE_MODE},
      {-4, -4, BTR_INCOMPATIBLE_MODE},
  };
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + " then " + std::to_string(row.second));
    EngineFile first;
    ASSERT_EQ(first.Open(path, row.first), BTR_SUCCESS);
    EngineFile second;
    EXPECT_EQ(second.Open(path, row.second), row.status);
    ASSERT_EQ(first.Close(), BTR_SUCCESS);
    // In the refused rows this shows that the conflict ended with the first handle and that the
    // failed second open left nothing behind. In the others the second handle is still open, and
    // the third shares the file with it.
    EngineFile third;
    EXPECT_EQ(third.Open(path, row.second), BTR_SUCCESS) << "once the first is closed";
  }
}

TEST(OpenTest, TwoHandlesKeepPositionsOfTheirOwn) {
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  EngineFile a;
  EngineFile b;
  ASSERT_EQ(a.Open(path), BTR_SUCCESS);
  ASSERT_EQ(b.Open(path), BTR_SUCCESS);
  for (std::int16_t n = 1; n <= 5; ++n)
    ASSERT_EQ(a.Insert(n), BTR_SUCCESS);
  std::int16_t x = 0;
  std::int16_t y = 0;
  // a goes from 1 to 2 and b from 5 to 4, with the calls interleaved so that a shared position
  // would show up as wrong numbers. Closing a must leave b on 4, and its next step back gives 3.
  ASSERT_EQ(a.Get(BTR_OP_GET_FIRST, x), BTR_SUCCESS);
  ASSERT_EQ(b.Get(BTR_OP_GET_LAST, y), BTR_SUCCESS);
  ASSERT_EQ(a.Get(BTR_OP_GET_NEXT, x), BTR_SUCCESS);
  ASSERT_EQ(b.Get(BTR_OP_GET_PREVIOUS, y), BTR_SUCCESS);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(a.Close(), BTR_SUCCESS);
  EXPECT_EQ(b.Get(BTR_OP_GET_PREVIOUS, y), BTR_SUCCESS);
  EXPECT_EQ(y, 3);
}

TEST(OpenTest, ReadOnlyModeRefusesWrites) {
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  {
    EngineFile writer;
    ASSERT_EQ(writer.Open(path), BTR_SUCCESS);
    ASSERT_EQ(writer.Insert(1, "one"), BTR_SUCCESS);
  }
  EngineFile reader;
  ASSERT_EQ(reader.Open(path, -2), BTR_SUCCESS);
  std::int16_t number = 1;
  std::string name;
  // Makes record 1 current, so the update and delete below are refused because of the mode and not
  // for want of a position.
  ASSERT_EQ(reader.Get(BTR_OP_GET_EQUAL, number, &name), BTR_SUCCESS);
  EXPECT_EQ(name, "one");
  EXPECT_EQ(reader.Insert(2), BTR_ACCESS_DENIED);
  EXPECT_EQ(reader.Update(1, "changed"), BTR_ACCESS_DENIED);
  EXPECT_EQ(reader.Delete(), BTR_ACCESS_DENIED);
  // Reads the record again to show that the refused calls wrote nothing.
  ASSERT_EQ(reader.Get(BTR_OP_GET_EQUAL, number, &name), BTR_SUCCESS);
  EXPECT_EQ(name, "one");
}

TEST(OpenTest, FilesTheUserMayNotUse) {
  // Root passes permission checks whatever the mode bits say, so the refusals expected below would
  // not happen.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  {
    EngineFile file;
    ASSERT_EQ(file.Open(path), BTR_SUCCESS);
    EXPECT_EQ(file.Insert(1), BTR_ACCESS_DENIED);
    EngineFile exclusive;
    // While another handle has the file open, the sharing conflict is reported; the same open on
    // its own, below, gives BTR_ACCESS_DENIED.
    EXPECT_EQ(exclusive.Open(path, -4), BTR_INCOMPATIBLE_MODE);
  }
  {
    // The exclusive lock is a write lock.
    EngineFile exclusive;
    EXPECT_EQ(exclusive.Open(path, -4), BTR_ACCESS_DENIED);
  }
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  EngineFile file;
  EXPECT_EQ(file.Open(path), BTR_ACCESS_DENIED);
}

// Position blocks that no open made, or whose file is closed.
TEST(PositionBlockTest, BlocksThatAreNotOpenAreRefused) {
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  // Stays open throughout: the altered blocks are copied from it, and at the end it must still
  // work.
  EngineFile live;
  ASSERT_EQ(live.Open(path), BTR_SUCCESS);
  ASSERT_EQ(live.Insert(1), BTR_SUCCESS);

  std::array<std::uint8_t, 128> closedCopy{};
  std::array<std::uint8_t, 128> closed{};
  {
    EngineFile file;
    ASSERT_EQ(file.Open(path), BTR_SUCCESS);
    // Taken while the file is open, so its contents were valid once; only the close that follows
    // makes it stale.
    closedCopy = file.Block();
    ASSERT_EQ(file.Close(), BTR_SUCCESS);
    closed = file.Block();
  }
  // Has to be opened after the close. If the slot is used again, the stale copy points at a living
  // handle, and accepting it would act on someone else's file.
  EngineFile reuser;  // likely takes the slot the closed block had
  ASSERT_EQ(reuser.Open(path), BTR_SUCCESS);

  std::array<std::uint8_t, 128> random{};
  std::mt19937 generator(9);
  for (auto& b : random)
    b = static_cast<std::uint8_t>(generator());
  std::array<std::uint8_t, 128> badCheck = live.Block();
  // This copy and the two after it each differ from a live block in a single bit, so the engine
  // has to notice a change in any of the three fields.
  badCheck[16] ^= 1;
  std::array<std::uint8_t, 128> otherGeneration = live.Block();
  otherGeneration[8] ^= 1;
  std::array<std::uint8_t, 128> otherSlot = live.Block();
  otherSlot[4] ^= 1;

  const struct {
    const char* title;
    std::uint8_t* block;
  } rows[] = {
      {"zeroed", std::array<std::uint8_t, 128>{}.data()},
      {"random bytes", random.data()},
      {"closed", closed.data()},
      {"copied before its close", closedCopy.data()},
      {"a check value altered", badCheck.data()},
      {"a generation altered", otherGeneration.data()},
      {"a slot altered", otherSlot.data()},
      {"null", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    // Writes, reads and a key-only read are all tried, as the block has to be checked before any
    // operation does its work. Buffers and length are made afresh for each call, because a call
    // may write to them.
    for (int operation : {1, 2, 3, 4, 5, 6, 12, 15, 55}) {
      std::vector<std::uint8_t> data = RecordOf(2);
      std::array<std::uint8_t, 2> key{};
      std::uint16_t length = 984;
      std::array<std::uint8_t, 128> block{};
      std::uint8_t* used = row.block;
      if (row.block != nullptr && std::string(row.title) == "zeroed") used = block.data();
      EXPECT_EQ(BTRCALL(static_cast<std::uint16_t>(operation), used, data.data(), &length,
                        key.data(), 2, 0),
                BTR_FILE_NOT_OPEN)
          << "operation " << operation;
    }
  }
  // The refused calls must not have closed or disturbed the real handles. Record 1, inserted at
  // the start, gives both of them something to find.
  std::int16_t number = 0;
  EXPECT_EQ(live.Get(BTR_OP_GET_FIRST, number), BTR_SUCCESS);
  EXPECT_EQ(reuser.Get(BTR_OP_GET_FIRST, number), BTR_SUCCESS);
}

TEST(PositionBlockTest, OpeningOverAnOpenBlockIsRefused) {
  testsupport::TempDir dir;
  const std::string path = dir.File("BTRIEVE.ERR");
  ASSERT_EQ(CreateErrorFile(path), BTR_SUCCESS);
  EngineFile file;
  ASSERT_EQ(file.Open(path), BTR_SUCCESS);
  // The refused open must leave the block as it was: the insert still works, one close ends the
  // handle, and a second close finds nothing open.
  EXPECT_EQ(file.Open(path), BTR_OPERATION_NOT_ALLOWED);
  EXPECT_EQ(file.Insert(1), BTR_SUCCESS);
  EXPECT_EQ(file.Close(), BTR_SUCCESS);
  EXPECT_EQ(file.Close(), BTR_FILE_NOT_OPEN);
}

}  // namespace
}  // namespace recmantest
