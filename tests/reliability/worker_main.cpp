// The second process of the campaigns: writes through BTRCALL and says on
// standard output what it has done, so that the test can judge the file
// after the worker is killed, crashed by the fault VFS, or done.
//
//   writer FILE SEED OPS BASE   random inserts, updates, deletes and
//       transactions; "op N <effects>" before each, "ack N" once it
//       answered 0; versions count from BASE; OPS 0 = until killed
//   crash-op FILE OP            one operation (insert, update, delete,
//       transaction, create, replace) under the plan in VELLUMCRAFT_FAULT,
//       armed only once the file is open: "ack" once it answered 0, then
//       "closed"
//   contend FILE ID OPS SEED    mixed operations against other workers,
//       retrying every busy answer; one "result ..." line at the end
//   unprivileged FILE           as nobody when started by root: "user N",
//       then for open modes 0, -2 and -4 "open MODE STATUS" and, when it
//       opened, "insert STATUS", "records N" and "close STATUS"
#include <grp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "recman/btrcall.h"
#include "tests/recman/engine_client.h"
#include "tests/reliability/engine_operations.h"
#include "tests/reliability/fault_vfs.h"
#include "tests/reliability/test_records.h"
#include "tests/support/line_child.h"

namespace {

using reliability::Contents;
using reliability::DoOperation;
using reliability::Effect;
using reliability::GetEqual;
using reliability::Operation;
using reliability::RecordFor;
using reliability::RecordLength;
using reliability::Transaction;
using reliability::Write;
using testsupport::SayToParent;

int Writer(const std::string& path, std::uint32_t seed, long operations, std::uint32_t base) {
  faultvfs::InstallFromEnvironment();
  constexpr int KeySpace = 150;
  const reliability::FileReading reading = reliability::ReadFile(path);
  if (reading.status != 0 || reading.damaged != 0) {
    SayToParent("fail open " + std::to_string(reading.status));
    return 3;
  }
  Contents contents = reading.contents;
  recmantest::EngineFile file;
  if (const std::int16_t status = file.Open(path); status != 0) {
    SayToParent("fail open " + std::to_string(status));
    return 3;
  }
  SayToParent("ready");
  std::mt19937 random(seed);
  std::uint32_t version = base;
  for (long n = 0; operations == 0 || n < operations; ++n) {
    Operation operation;
    Contents after = contents;
    const int effects = random() % 100 < 80 ? 1 : 2 + static_cast<int>(random() % 3);
    for (int e = 0; e < effects; ++e) {
      const auto key = static_cast<std::int16_t>(1 + random() % KeySpace);
      bool taken = false;
      for (const Effect& done : operation)
        taken = taken || done.key == key;
      if (taken) continue;
      Effect effect{'I', key, ++version};
      if (after.count(key) != 0) effect.kind = random() % 3 == 0 ? 'D' : 'U';
      operation.push_back(effect);
      reliability::Apply({effect}, after);
    }
    SayToParent("op " + std::to_string(n) + " " + reliability::Describe(operation));
    if (const std::int16_t status = DoOperation(file, operation); status != 0) {
      SayToParent("fail " + std::to_string(n) + " " + std::to_string(status));
      return 3;
    }
    SayToParent("ack " + std::to_string(n));
    contents = std::move(after);
  }
  if (const std::int16_t status = file.Close(); status != 0) {
    SayToParent("fail close " + std::to_string(status));
    return 3;
  }
  SayToParent("done " + std::to_string(faultvfs::CountedCalls()));
  return 0;
}

// What crash-op does; the test knows each one's effects by the same names.
int CrashOperation(const std::string& path, const std::string& name) {
  faultvfs::Install();
  faultvfs::SetPlan({});
  faultvfs::Plan plan;
  if (const char* text = std::getenv("VELLUMCRAFT_FAULT");
      text == nullptr || !faultvfs::ParsePlan(text, plan)) {
    SayToParent("no plan");
    return 2;
  }
  const bool creating = name == "create" || name == "replace";
  recmantest::EngineFile file;
  if (!creating) {
    if (const std::int16_t status = file.Open(path); status != 0) {
      SayToParent("fail open " + std::to_string(status));
      return 3;
    }
  }
  SayToParent("ready");
  faultvfs::SetPlan(plan);
  std::int16_t status = 0;
  if (name == "insert") {
    status = DoOperation(file, {{'I', 100, 2}});
  } else if (name == "update") {
    status = DoOperation(file, {{'U', 5, 2}});
  } else if (name == "delete") {
    status = DoOperation(file, {{'D', 6, 0}});
  } else if (name == "transaction") {
    status = DoOperation(file, {{'I', 101, 2}, {'U', 7, 2}, {'D', 8, 0}});
  } else if (creating) {
    status = recmantest::Create(path, recmantest::CreateBuffer(recmantest::ErrorFileSpec()),
                                name == "create" ? -1 : 0);
  } else {
    SayToParent("unknown " + name);
    return 2;
  }
  if (status != 0) {
    SayToParent("fail " + std::to_string(status));
    return 3;
  }
  SayToParent("ack");
  if (!creating) {
    if (const std::int16_t closed = file.Close(); closed != 0) {
      SayToParent("fail close " + std::to_string(closed));
      return 3;
    }
  }
  SayToParent("closed");
  return 0;
}

// Root passes every permission check; the files' modes only hold for
// someone else.
bool DropPrivileges() {
  constexpr uid_t Nobody = 65534;
  constexpr gid_t NoGroup = 65534;
  if (geteuid() != 0) return true;
  // A process that changed who it is may not be traced, which
  // LeakSanitizer must do to check it at the end.
  return setgroups(0, nullptr) == 0 && setresgid(NoGroup, NoGroup, NoGroup) == 0 &&
         setresuid(Nobody, Nobody, Nobody) == 0 && geteuid() == Nobody &&
         prctl(PR_SET_DUMPABLE, 1) == 0;
}

int OpenUnprivileged(const std::string& path) {
  if (!DropPrivileges()) {
    SayToParent("fail drop");
    return 3;
  }
  SayToParent("user " + std::to_string(geteuid()));
  for (const std::int8_t mode : std::array<std::int8_t, 3>{0, -2, -4}) {
    recmantest::EngineFile file;
    const std::int16_t opened = file.Open(path, mode);
    SayToParent("open " + std::to_string(mode) + " " + std::to_string(opened));
    if (opened != 0) continue;
    SayToParent("insert " + std::to_string(Write(file, 2, 1000, 1)));
    int records = 0;
    std::vector<std::uint8_t> record(RecordLength);
    std::array<std::uint8_t, 2> key{};
    for (std::uint16_t operation = BTR_OP_GET_FIRST; records < 100000; operation = 6) {
      std::uint16_t length = RecordLength;
      if (file.Call(operation, record, length, key) != 0) break;
      ++records;
    }
    SayToParent("records " + std::to_string(records));
    SayToParent("close " + std::to_string(file.Close()));
  }
  return 0;
}

class Contender {
 public:
  Contender(std::string path, int id, std::uint32_t seed)
      : path_(std::move(path)), id_(id), random_(seed) {}

  int Run(long operations) {
    if (!OpenShared()) return 3;
    SayToParent("ready");
    std::string go;
    if (!std::getline(std::cin, go)) return 2;
    for (long n = 0; n < operations; ++n) {
      const auto pick = random_() % 100;
      if (pick < 35)
        Increment();
      else if (pick < 55)
        WriteRecord(static_cast<std::uint32_t>(n));
      else if (pick < 62)
        DeleteRecord();
      else if (pick < 98)
        Scan();
      else
        TryExclusive();
      if (unexpected_ > 0) break;
    }
    file_.Close();
    SayToParent("result acked=" + std::to_string(acked_) + " torn=" + std::to_string(torn_) +
                " unexpected=" + std::to_string(unexpected_) + " busy=" + std::to_string(busy_) +
                " exclusive-refused=" + std::to_string(exclusiveRefused_) +
                " exclusive-held=" + std::to_string(exclusiveHeld_) +
                " slowest-open-ms=" + std::to_string(slowestOpenMs_) + " last=" + lastUnexpected_);
    return 0;
  }

 private:
  static constexpr std::int16_t CounterKey = 0;
  static constexpr int KeySpace = 40;

  void Unexpected(const std::string& what, std::int16_t status) {
    ++unexpected_;
    lastUnexpected_ = what + ":" + std::to_string(status);
  }

  void Backoff() {
    ++busy_;
    if (busy_ % 64 == 0)
      usleep(static_cast<useconds_t>(random_() % 500));
    else
      sched_yield();
  }

  // An open call, timed: "in use" must come at once, not after a wait.
  std::int16_t TimedOpen(recmantest::EngineFile& file, std::int8_t mode) {
    const auto start = std::chrono::steady_clock::now();
    const std::int16_t status = file.Open(path_, mode);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    slowestOpenMs_ = std::max<long>(slowestOpenMs_, static_cast<long>(ms));
    return status;
  }

  bool OpenShared() {
    for (;;) {
      const std::int16_t status = TimedOpen(file_, 0);
      if (status == 0) return true;
      if (status != 85) {
        Unexpected("open", status);
        return false;
      }
      Backoff();
    }
  }

  bool Whole(const std::vector<std::uint8_t>& record) {
    if (reliability::Identify(record)) return true;
    ++torn_;
    return false;
  }

  void Increment() {
    for (;;) {
      std::int16_t status = Transaction(19);
      if (status != 0) return Unexpected("begin", status);
      std::vector<std::uint8_t> record;
      status = GetEqual(file_, CounterKey, record);
      if (status == 0) {
        const auto identity = reliability::Identify(record);
        if (!identity) {
          ++torn_;
          Transaction(21);
          return;
        }
        status = Write(file_, 3, CounterKey, identity->version + 1);
      }
      if (status == 0)
        status = Transaction(20);
      else
        Transaction(21);
      if (status == 0) {
        ++acked_;
        return;
      }
      if (status != 85) return Unexpected("increment", status);
      Backoff();
    }
  }

  void WriteRecord(std::uint32_t n) {
    const auto key = static_cast<std::int16_t>(1 + random_() % KeySpace);
    const std::uint32_t version = (static_cast<std::uint32_t>(id_) << 24) | n;
    for (;;) {
      std::vector<std::uint8_t> record;
      std::int16_t status = GetEqual(file_, key, record);
      if (status == 0) {
        if (!Whole(record)) return;
        status = Write(file_, 3, key, version);
        if (status == 0 || status == 80) return;
      } else if (status == 4) {
        status = Write(file_, 2, key, version);
        if (status == 0 || status == 5) return;
      }
      if (status != 85) return Unexpected("write", status);
      Backoff();
    }
  }

  void DeleteRecord() {
    const auto key = static_cast<std::int16_t>(1 + random_() % KeySpace);
    for (;;) {
      std::vector<std::uint8_t> record;
      std::int16_t status = GetEqual(file_, key, record);
      if (status == 4) return;
      if (status == 0) {
        if (!Whole(record)) return;
        std::uint16_t length = 0;
        status = file_.Call(BTR_OP_DELETE, {}, length, {});
        if (status == 0 || status == 80) return;
      }
      if (status != 85) return Unexpected("delete", status);
      Backoff();
    }
  }

  void Scan() {
    std::vector<std::uint8_t> record(RecordLength);
    std::array<std::uint8_t, 2> key{};
    std::uint16_t operation = BTR_OP_GET_FIRST;
    for (int i = 0; i < 6; ++i) {
      std::uint16_t length = RecordLength;
      const std::int16_t status = file_.Call(operation, record, length, key);
      if (status == 9) return;
      if (status == 85) {
        Backoff();
        continue;
      }
      if (status != 0) return Unexpected("read", status);
      record.resize(length);
      if (!Whole(record)) return;
      record.resize(RecordLength);
      operation = BTR_OP_GET_NEXT;
    }
  }

  // Leaves the shared open for an exclusive try: with others holding the
  // file it must answer 85 at once; the shared reopen waits for nobody either.
  void TryExclusive() {
    if (const std::int16_t status = file_.Close(); status != 0) return Unexpected("close", status);
    recmantest::EngineFile exclusive;
    const std::int16_t status = TimedOpen(exclusive, -4);
    if (status == 85) {
      ++exclusiveRefused_;
    } else if (status == 0) {
      ++exclusiveHeld_;
      exclusive.Close();
    } else {
      Unexpected("exclusive", status);
    }
    OpenShared();
  }

  std::string path_;
  int id_;
  std::mt19937 random_;
  recmantest::EngineFile file_;
  long acked_ = 0;
  long torn_ = 0;
  long unexpected_ = 0;
  long busy_ = 0;
  long exclusiveRefused_ = 0;
  long exclusiveHeld_ = 0;
  long slowestOpenMs_ = 0;
  std::string lastUnexpected_ = "none";
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "writer")
    return Writer(args[1], static_cast<std::uint32_t>(std::stoul(args[2])), std::stol(args[3]),
                  static_cast<std::uint32_t>(std::stoul(args[4])));
  if (args.size() == 3 && args[0] == "crash-op") return CrashOperation(args[1], args[2]);
  if (args.size() == 5 && args[0] == "contend")
    return Contender(args[1], std::stoi(args[2]), static_cast<std::uint32_t>(std::stoul(args[4])))
        .Run(std::stol(args[3]));
  if (args.size() == 2 && args[0] == "unprivileged") return OpenUnprivileged(args[1]);
  std::cerr << "usage: writer FILE SEED OPS BASE | crash-op FILE OP | contend FILE ID OPS SEED"
               " | unprivileged FILE\n";
  return 2;
}
