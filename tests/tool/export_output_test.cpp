// Where errfile export -o writes: through a link only when no one else can
// have laid it in a folder others may write, straight into a device or a
// FIFO, and over a regular file with a file of the same owner, group and
// mode. Real users: errfile runs as root and, through setpriv, as an owner
// of the tests' own (65533); the links are nobody's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/effective_user.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramResult;
using testsupport::ReadAll;
using testsupport::WriteAll;

constexpr uid_t Owner = 65533;
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;
constexpr gid_t SomeGroup = 65531;

std::vector<std::string> Errfile(std::vector<std::string> args) {
  args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
  return args;
}

// An error-message file of two records, readable by all.
void MakeFile(const std::string& path) {
  ASSERT_EQ(testsupport::RunProgram(Errfile({"new", path})).exitStatus, 0);
  ASSERT_EQ(testsupport::RunProgram(Errfile({"set", path, "1", "--name", "one"})).exitStatus, 0);
  ASSERT_EQ(testsupport::RunProgram(Errfile({"set", path, "2", "--name", "two"})).exitStatus, 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

// What a FIFO's reader gets from one writer; empty when none came within
// timeoutMs (a FIFO replaced by a file gets none).
std::string ReadFifo(int fd, int timeoutMs) {
  std::string read;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) return read;
    std::array<char, 4096> chunk{};
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got <= 0) return read;
    read.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

struct stat Look(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

class ExportOutput : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "other users' files need root";
    ASSERT_EQ(chmod(shared_.Path().c_str(), 01777), 0);
    file_ = shared_.File("f.err");
    MakeFile(file_);
  }

  testsupport::SharedDir shared_;
  std::string file_;
};

TEST_F(ExportOutput, ALinkOfAnotherUsersInASharedFolderIsNeverWrittenThrough) {
  if (testsupport::AsUser(Owner, NoGroup, {"true"}).empty()) GTEST_SKIP() << "no setpriv";
  const std::string hers = shared_.File("hers.txt");
  WriteAll(hers, "the owner's own\n");
  ASSERT_EQ(chown(hers.c_str(), Owner, NoGroup), 0);
  ASSERT_EQ(chmod(hers.c_str(), 0600), 0);
  const std::string roots = shared_.File("roots.txt");
  WriteAll(roots, "root's own\n");
  ASSERT_EQ(chmod(roots.c_str(), 0600), 0);

  const struct {
    const char* title;
    uid_t runAs;  // 0: root
    std::string victim;
  } rows[] = {{"the owner", Owner, hers}, {"root", 0, roots}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    const std::string link = shared_.File("out.csv");
    fs::remove(link);
    fs::create_symlink(row.victim, link);
    ASSERT_EQ(lchown(link.c_str(), Nobody, NoGroup), 0);
    const std::string before = ReadAll(row.victim);
    std::vector<std::string> argv = Errfile({"export", file_, "-o", link});
    if (row.runAs != 0) argv = testsupport::AsUser(row.runAs, NoGroup, argv);
    const ProgramResult exported = testsupport::RunProgram(argv);
    EXPECT_EQ(exported.exitStatus, 2) << exported.err;
    EXPECT_NE(exported.err.find("the output " + link +
                                " is a link of user nobody in a folder others may write;"
                                " nothing was written"),
              std::string::npos)
        << exported.err;
    EXPECT_EQ(ReadAll(row.victim), before);
    EXPECT_TRUE(S_ISLNK(Look(link).st_mode));
  }

  // Her own link is hers to follow: what it names is replaced, and stays
  // hers; the link stays a link.
  const std::string own = shared_.File("own.csv");
  fs::create_symlink(hers, own);
  ASSERT_EQ(lchown(own.c_str(), Owner, NoGroup), 0);
  const ProgramResult exported = testsupport::RunProgram(
      testsupport::AsUser(Owner, NoGroup, Errfile({"export", file_, "-o", own})));
  EXPECT_EQ(exported.exitStatus, 0) << exported.err;
  EXPECT_NE(ReadAll(hers).find("one"), std::string::npos);
  EXPECT_TRUE(S_ISLNK(Look(own).st_mode));
  EXPECT_EQ(Look(hers).st_uid, Owner);
  EXPECT_EQ(Look(hers).st_mode & 07777, 0600u);
}

// The devices are the tests' own nodes of the null and the full device, so
// that nothing of the system's is at stake.
TEST_F(ExportOutput, ADeviceOrAFifoIsWrittenIntoAndStaysWhatItWas) {
  testsupport::TempDir dir;
  const std::string null = dir.File("null");
  const std::string full = dir.File("full");
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "device nodes cannot be made here";
  const ProgramResult toNull = testsupport::RunProgram(Errfile({"export", file_, "-o", null}));
  EXPECT_EQ(toNull.exitStatus, 0) << toNull.err;
  const ProgramResult toFull = testsupport::RunProgram(Errfile({"export", file_, "-o", full}));
  EXPECT_EQ(toFull.exitStatus, 2) << toFull.err;
  EXPECT_NE(toFull.err.find("cannot write " + full + ": No space left on device"),
            std::string::npos)
      << toFull.err;
  for (const auto& [device, number] : {std::pair{null, makedev(1, 3)}, {full, makedev(1, 7)}}) {
    const struct stat info = Look(device);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << device;
    EXPECT_EQ(info.st_rdev, number) << device;
  }

  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Opened without waiting for a writer, so that no reader is left waiting.
  const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  std::string read;
  std::thread reader([&] { read = ReadFifo(readEnd, 10000); });
  const ProgramResult toFifo = testsupport::RunProgram(Errfile({"export", file_, "-o", fifo}));
  reader.join();
  close(readEnd);
  EXPECT_EQ(toFifo.exitStatus, 0) << toFifo.err;
  EXPECT_NE(read.find("two"), std::string::npos) << read;
  EXPECT_TRUE(S_ISFIFO(Look(fifo).st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

// Root's export over a file of another user's, and the owner's over her own
// file of an unusual mode.
TEST_F(ExportOutput, AReplacedFileKeepsItsOwnerGroupAndMode) {
  const std::string theirs = shared_.File("theirs.csv");
  WriteAll(theirs, "old\n");
  ASSERT_EQ(chown(theirs.c_str(), Owner, SomeGroup), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 0640), 0);
  const ProgramResult exported = testsupport::RunProgram(Errfile({"export", file_, "-o", theirs}));
  EXPECT_EQ(exported.exitStatus, 0) << exported.err;
  const struct stat after = Look(theirs);
  EXPECT_EQ(after.st_uid, Owner);
  EXPECT_EQ(after.st_gid, SomeGroup);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(ReadAll(theirs).find("one"), std::string::npos);

  if (testsupport::AsUser(Owner, NoGroup, {"true"}).empty()) GTEST_SKIP() << "no setpriv";
  const std::string hers = shared_.File("hers.csv");
  WriteAll(hers, "old\n");
  ASSERT_EQ(chown(hers.c_str(), Owner, NoGroup), 0);
  ASSERT_EQ(chmod(hers.c_str(), 0604), 0);
  const ProgramResult own = testsupport::RunProgram(
      testsupport::AsUser(Owner, NoGroup, Errfile({"export", file_, "-o", hers})));
  EXPECT_EQ(own.exitStatus, 0) << own.err;
  EXPECT_EQ(Look(hers).st_uid, Owner);
  EXPECT_EQ(Look(hers).st_mode & 07777, 0604u);
  EXPECT_NE(ReadAll(hers).find("two"), std::string::npos);
}

}  // namespace
