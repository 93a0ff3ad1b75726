// Hostile files: whatever lies under the name, an open answers a clear
// status or works, a file that opens can be stated and read to its end, the
// storage check answers, nothing crashes, and the folder holds exactly what
// it held before, byte for byte. Read-only files and folders are opened by a
// worker that is not root, for whom their permissions hold.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/campaign.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/unprivileged.h"
#include "tests/support/engine_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using testsupport::ReadAll;
using testsupport::WriteAll;

// Looks one level deep and keys each entry by name, so a side file that appears, vanishes or
// changes a byte makes two snapshots unequal. Whatever isn't a regular file gets a fixed text
// instead of being read: opening a FIFO that has no writer would block the test.
std::map<std::string, Bytes> Snapshot(const fs::path& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? ReadAll(entry.path().string()) : Bytes("(not a file)");
  return files;
}

// Turns a snapshot into text for a failure message, with sizes in place of the bytes.
std::string Names(const std::map<std::string, Bytes>& files) {
  std::string names;
  for (const auto& [name, bytes] : files)
    names += (names.empty() ? "" : ", ") + name + " (" + std::to_string(bytes.size()) + " bytes)";
  return names.empty() ? "nothing" : names;
}

// Closing the last connection to a database in WAL mode folds its WAL back in, so what the
// statements changed ends up in the file itself.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

// Our file with a few records, at rest.
Bytes OurFile() {
  // Built at the first call and kept, so every case starts from the same bytes. Callers get a copy
  // and may cut it or flip bits in it without touching the kept one.
  static const Bytes bytes = [] {
    testsupport::TempDir dir;
    const std::string path = dir.File("OURS.ERR");
    EXPECT_EQ(reliability::MakeFileOfRecords(path, 30), BTR_SUCCESS);
    return ReadAll(path);
  }();
  return bytes;
}

// The same size and seed give the same bytes in every run, so a case can be made again from its
// numbers.
Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

// A database of another program, with a WAL or a hot journal of its own.
void ForeignWithJournal(const std::string& path, const char* mode, const std::string& journalAt) {
  // The foreign database is built under a name of its own, so the file already at path stays as it
  // is and only the journal lands beside it.
  const std::string source = path + ".src";
  sqlite3* db = nullptr;
  sqlite3_open(source.c_str(), &db);
  // Without automatic checkpoints the committed pages stay in the WAL. The transaction takes the
  // table from one row to two and then four, each of 5000 bytes. That is more than a cache of two
  // pages holds, so SQLite must write pages out before any commit, and in DELETE mode the rollback
  // journal has to be on disk first.
  const std::string sql = std::string("PRAGMA journal_mode=") + mode +
                          "; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=2;"
                          "CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(5000));"
                          "BEGIN; INSERT INTO t SELECT randomblob(5000) FROM t;"
                          "INSERT INTO t SELECT randomblob(5000) FROM t;";
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  const std::string journal = std::string(mode) == "WAL" ? "-wal" : "-journal";
  // Copied while the transaction is open: the rollback would delete a DELETE-mode journal, and the
  // close would fold in and remove the WAL. copy_file throws if there is no journal, so the case
  // can't go on without one.
  fs::copy_file(source + journal, journalAt + journal);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // Removing a name that isn't there is no error, so one list serves both modes.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    fs::remove(source + suffix);
}

// make puts the case at the given path only when the test reaches it, in a folder of its own.
// Until then a case is just a title and the values its function holds.
struct HostileCase {
  std::string title;
  std::function<void(const std::string& path)> make;
};

// Fourteen named cases, 99 short files, 7 cuts and 100 header flips make 220. The random flips
// come on top: 200 of them would give 420.
std::vector<HostileCase> Corpus() {
  std::vector<HostileCase> cases{
      {"a missing path", [](const std::string&) {}},
      {"a directory", [](const std::string& p) { fs::create_directory(p); }},
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }},
      {"0 bytes", [](const std::string& p) { WriteAll(p, ""); }},
      {"a text file", [](const std::string& p) { WriteAll(p, "Error 1: disk not ready\r\n"); }},
      {"a PNG",
       [](const std::string& p) {
         // The length is given because the literal holds zero bytes, at the first of which a plain
         // conversion to a string would stop.
         WriteAll(
             p, Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0\x1f\x15\xc4\x89"
                      "\0\0\0\0IEND\xae\x42\x60\x82",
                      45));
       }},
      {"random bytes, 4096", [](const std::string& p) { WriteAll(p, RandomBytes(4096, 1)); }},
      {"random bytes, 100000", [](const std::string& p) { WriteAll(p, RandomBytes(100000, 2)); }},
      {"an SQLite database of another schema",
       [](const std::string& p) {
         Sql(p, "CREATE TABLE records(id, data); INSERT INTO records VALUES(1, x'00')");
       }},
      {"our file with a newer format version",
       [](const std::string& p) {
         WriteAll(p, OurFile());
         // user_version is a header number SQLite leaves to the application, so schema and records
         // stay ours and only the version differs.
         Sql(p, "PRAGMA user_version=2");
       }},
      {"our file with a table added",
       [](const std::string& p) {
         WriteAll(p, OurFile());
         Sql(p, "CREATE TABLE extra(x)");
       }},
      {"our file with the WAL of another database",
       [](const std::string& p) {
         WriteAll(p, OurFile());
         // SQLite finds a WAL by its name beside the database, so this one is taken for our file's
         // own.
         ForeignWithJournal(p, "WAL", p);
       }},
      {"our file with the hot journal of another database",
       [](const std::string& p) {
         WriteAll(p, OurFile());
         ForeignWithJournal(p, "DELETE", p);
       }},
      {"another database with a WAL left by a crash",
       [](const std::string& p) {
         // Leaves the database in WAL mode with no WAL of its own, so the one copied next is what
         // an open finds.
         Sql(p, "PRAGMA journal_mode=WAL; CREATE TABLE t(x)");
         ForeignWithJournal(p, "WAL", p);
       }},
  };
  // An SQLite header takes 100 bytes, so none of these files has a whole one. The size is also the
  // seed, and it is captured by value because the loop is over when the function runs.
  for (std::size_t size = 1; size <= 99; ++size) {
    cases.push_back({std::to_string(size) + " bytes", [size](const std::string& p) {
                       WriteAll(p, RandomBytes(size, static_cast<std::uint32_t>(size)));
                     }});
  }
  const std::size_t whole = OurFile().size();
  // From the bare header up to a file that lacks only its last byte.
  for (const std::size_t size : {std::size_t{100}, std::size_t{4096}, std::size_t{4097},
                                 std::size_t{8192}, whole / 2, whole - 4096, whole - 1}) {
    cases.push_back({"our file cut to " + std::to_string(size) + " bytes",
                     [size](const std::string& p) { WriteAll(p, OurFile().substr(0, size)); }});
  }
  // One flip for each of the 100 header bytes, with the bit moving along: byte 13 gets bit 5, an
  // XOR with 32.
  for (std::size_t offset = 0; offset < 100; ++offset) {
    cases.push_back({"our file with bit " + std::to_string(offset % 8) + " of header byte " +
                         std::to_string(offset) + " flipped",
                     [offset](const std::string& p) {
                       Bytes bytes = OurFile();
                       bytes[offset] = static_cast<char>(bytes[offset] ^ (1 << (offset % 8)));
                       WriteAll(p, bytes);
                     }});
  }
  std::mt19937 random(CampaignSeed());
  for (int n = 0; n < Scaled(200, 2000); ++n) {
    // Offsets run from 100 to whole - 1, past the header bytes flipped above. Offset and bit are
    // drawn here, not in the function, so the title names exactly what will be flipped.
    const std::size_t offset = 100 + random() % (whole - 100);
    const int bit = static_cast<int>(random() % 8);
    cases.push_back({"our file with bit " + std::to_string(bit) + " of byte " +
                         std::to_string(offset) + " flipped",
                     [offset, bit](const std::string& p) {
                       Bytes bytes = OurFile();
                       bytes[offset] = static_cast<char>(bytes[offset] ^ (1 << bit));
                       WriteAll(p, bytes);
                     }});
  }
  return cases;
}

// Reads every record both ways; any status but a crash is an answer.
void ReadEverything(testsupport::EngineFile& file) {
  std::vector<std::uint8_t> statistics;
  file.Stat(statistics);
  // Each direction starts with its own first operation and goes on with the next one. A failure
  // ends that direction only, and the other is still tried.
  for (const auto& [first, next] : {std::pair{BTR_OP_GET_FIRST, BTR_OP_GET_NEXT},
                                    std::pair{BTR_OP_GET_LAST, BTR_OP_GET_PREVIOUS}}) {
    std::vector<std::uint8_t> record(ErrorRecordLength);
    std::array<std::uint8_t, 2> key{};
    std::uint16_t operation = first;
    // A sound file of 30 records ends the walk at the 31st call. The limit stops a walk that
    // damaged pages would lead round in circles.
    for (int n = 0; n < 1000; ++n) {
      // Set to the buffer's size again before each call, since the call may have changed it.
      std::uint16_t length = ErrorRecordLength;
      if (file.Call(operation, record, length, key) != BTR_SUCCESS) break;
      EXPECT_LE(length, ErrorRecordLength);
      operation = next;
    }
  }
}

struct PermissionCase {
  std::string title;
  fs::perms file;
  fs::perms folder;
  // Open modes 0 (normal), -2 (read-only) and -4 (exclusive).
  std::array<std::int16_t, 3> opens;
};

// What the three opens answer when the user may only read, and when he may
// not even read.
constexpr std::array<std::int16_t, 3> ReadsOnly{BTR_SUCCESS, BTR_SUCCESS, BTR_ACCESS_DENIED};
// Serves a file without the read bit and a folder without the execute bit. In the second the
// file's own 0644 doesn't help, because the path to it can't be walked.
constexpr std::array<std::int16_t, 3> Refused{BTR_ACCESS_DENIED, BTR_ACCESS_DENIED,
                                              BTR_ACCESS_DENIED};

// As docs/file-format.md has it: a file the user may only read, or whose
// folder he may not write, opens for reading, refuses writes and exclusive
// opens, and leaves nothing beside the file.
const PermissionCase PermissionCases[] = {
    {"a read-only file", fs::perms(0444), fs::perms(0755), ReadsOnly},
    {"a read-only folder", fs::perms(0644), fs::perms(0555), ReadsOnly},
    {"a read-only file in a read-only folder", fs::perms(0444), fs::perms(0555), ReadsOnly},
    {"a file the user may not read", fs::perms(0200), fs::perms(0755), Refused},
    {"a folder the user may not enter", fs::perms(0644), fs::perms(0600), Refused},
};

// The corpus is opened in this process, the permission cases in a worker, and both add to the same
// counts. Failures here don't stop the loops, so one run shows every bad case.
TEST(HostileFileCampaign, EachOpensWithAClearStatusOrWorksAndIsNeverChanged) {
  const std::array<std::int16_t, 6> clear{BTR_SUCCESS,           BTR_IO_ERROR,
                                          BTR_INVALID_FILE_NAME, BTR_FILE_NOT_FOUND,
                                          BTR_NOT_OUR_FILE,      BTR_ACCESS_DENIED};
  std::map<std::int16_t, int> byStatus;
  int unclear = 0, changed = 0;
  const std::vector<HostileCase> corpus = Corpus();
  for (const HostileCase& row : corpus) {
    SCOPED_TRACE(row.title);
    testsupport::TempDir dir;
    const std::string path = dir.File("BTRIEVE.ERR");
    row.make(path);
    // Taken after make, so a planted journal is part of what must still be there unchanged.
    const auto before = Snapshot(dir.Path());
    std::int16_t status = 0;
    {
      // The block ends the object's life before the check and the second snapshot, so what its end
      // does to the folder is compared too.
      testsupport::EngineFile file;
      status = file.Open(path);
      if (status == BTR_SUCCESS) ReadEverything(file);
    }
    // A damaged file may rightly fail the check, so its answer isn't judged. The last of the 2048
    // bytes must still be zero, so even a long report ends inside the buffer.
    std::array<char, 2048> report{};
    RecmanVerify(path.c_str(), report.data(), report.size());
    EXPECT_EQ(report.back(), '\0');
    ++byStatus[status];
    if (std::find(clear.begin(), clear.end(), status) == clear.end()) {
      ++unclear;
      ADD_FAILURE() << "answered " << status;
    }
    if (Snapshot(dir.Path()) != before) {
      ++changed;
      ADD_FAILURE() << "opening changed the folder (answered " << status << ")";
    }
  }
  // Permissions hold only for someone other than root: the worker drops to
  // nobody before it opens anything.
  const std::string ours = OurFile();
  std::size_t files = corpus.size();
  for (const PermissionCase& row : PermissionCases) {
    SCOPED_TRACE(row.title);
    ReachableDir place;
    const fs::path folder = place.Path() / "case";
    fs::create_directory(folder);
    const std::string path = (folder / "BTRIEVE.ERR").string();
    WriteAll(path, ours);
    ASSERT_TRUE(GiveToWorker(folder) && GiveToWorker(path));
    // The file's mode goes first: once the folder has lost its execute bit, only root could still
    // reach the path.
    fs::permissions(path, row.file);
    fs::permissions(folder, row.folder);
    const auto before = Snapshot(folder);
    const UnprivilegedOpens run = OpenAsAnotherUser(path);
    ++files;
    // Only the normal open is tallied, so the counts by status add up to the number of files.
    ++byStatus[run.opens[0]];
    EXPECT_EQ(run.exitStatus, 0);
    // As root the modes would not bind and the answers below would prove nothing.
    EXPECT_EQ(run.user, WorkerUser());
    EXPECT_EQ(run.opens, row.opens)
        << "opens answered " << run.opens[0] << ", " << run.opens[1] << ", " << run.opens[2];
    for (const std::int16_t status : run.opens) {
      // No failure is added here: the expected rows hold clear statuses only, so the comparison
      // above has already reported any other.
      if (std::find(clear.begin(), clear.end(), status) == clear.end()) ++unclear;
    }
    // What opened reads all it holds and writes nothing.
    for (const std::string& line : run.other) {
      // The first word picks the expected line. An unknown word is compared with a text it can't
      // equal, so an unexpected line fails and is shown.
      const std::string what = line.substr(0, line.find(' '));
      const std::map<std::string, std::string> expected{
          {"insert", Said("insert", BTR_ACCESS_DENIED)},
          {"records", Said("records", 30)},
          {"close", Said("close", BTR_SUCCESS)}};
      EXPECT_EQ(line, expected.count(what) != 0 ? expected.at(what) : "nothing else");
    }
    const auto after = Snapshot(folder);
    if (after != before) {
      ++changed;
      ADD_FAILURE() << "opening changed the folder: " << Names(before) << " became "
                    << Names(after);
    }
  }

  // Five files with status 0 and two with 46 read "5 x 0, 2 x 46", in order of status.
  std::string statuses;
  for (const auto& [status, count] : byStatus)
    statuses +=
        (statuses.empty() ? "" : ", ") + std::to_string(count) + " x " + std::to_string(status);
  // The closing "0 crashes" is fixed text, since a crash of this process would end it before this
  // line.
  ClosingLine("hostile files: " + std::to_string(files) + " files (" + statuses + "), " +
              std::to_string(unclear) + " unclear statuses, " + std::to_string(changed) +
              " changed by opening, 0 crashes");
  EXPECT_EQ(unclear + changed, 0);
}

}  // namespace
}  // namespace reliability
