// The contender: mixed operations on a file other workers use at the same
// time, every busy answer retried, counting what it saw.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <random>
#include <string>

#include "recman/btrcall.h"
#include "tests/reliability/test_records.h"
#include "tests/reliability/worker_modes.h"
#include "tests/support/engine_file.h"
#include "tests/support/line_child.h"

namespace reliability {
namespace {

using testsupport::EngineFile;
using testsupport::SayToParent;

// Runs a random mix of operations on one shared file and tallies the answers. Run opens the file,
// waits for the parent's word to start, draws an operation per round and finally prints the
// counters as one line. The operations share the handle file_, and those that update or delete
// first call Find to place it on a record. A busy answer leads to Backoff and another try, while a
// status nobody planned for goes to Unexpected, whose count makes Run stop.
class Contender {
 public:
  Contender(std::string path, int id, std::uint32_t seed)
      : path_(std::move(path)), id_(id), random_(seed) {}

  // The "ready" and "go" exchange lets the parent start all workers together, once each has the
  // file open. Without it, early workers could finish much of their work uncontended.
  int Run(long operations) {
    if (!OpenShared()) return 3;
    SayToParent("ready");
    std::string go;
    if (!std::getline(std::cin, go)) return 2;
    for (long n = 0; n < operations; ++n) {
      // The bounds are cumulative: 35 in 100 rounds increment, 20 write, 7 delete, 36 scan and 2
      // try an exclusive open. A draw of 35 writes, a draw of 98 goes exclusive.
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
    // The parent splits this line at spaces and each word at its "=", so no value may contain a
    // space.
    SayToParent("result acked=" + std::to_string(acked_) + " torn=" + std::to_string(torn_) +
                " unexpected=" + std::to_string(unexpected_) + " busy=" + std::to_string(busy_) +
                " exclusive-refused=" + std::to_string(exclusiveRefused_) +
                " exclusive-held=" + std::to_string(exclusiveHeld_) +
                " slowest-open-ms=" + std::to_string(slowestOpenMs_) + " last=" + lastUnexpected_);
    return 0;
  }

 private:
  // The other writers draw keys from 1 to KeySpace, so only Increment changes record 0.
  static constexpr std::int16_t CounterKey = 0;
  static constexpr int KeySpace = 40;

  std::int16_t Find(std::int16_t key, testsupport::Record& record) {
    return file_.Read(BTR_OP_GET_EQUAL, key, record);
  }

  void Unexpected(const std::string& what, std::int16_t status) {
    ++unexpected_;
    lastUnexpected_ = what + ":" + std::to_string(status);
  }

  // busy_ counts over the whole run, not per operation. Each 64th busy answer sleeps for up to 499
  // microseconds; the others just yield the processor.
  void Backoff() {
    ++busy_;
    if (busy_ % 64 == 0)
      usleep(static_cast<useconds_t>(random_() % 500));
    else
      sched_yield();
  }

  // An open call, timed: "in use" must come at once, not after a wait.
  std::int16_t TimedOpen(EngineFile& file, std::int8_t mode) {
    // Each try is timed by itself, refused ones included, so the pauses between retries do not
    // count towards the slowest open.
    const auto start = std::chrono::steady_clock::now();
    const std::int16_t status = file.Open(path_, mode);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    slowestOpenMs_ = std::max<long>(slowestOpenMs_, static_cast<long>(ms));
    return status;
  }

  // Retries without limit while another worker holds the file exclusively. False comes only after
  // Unexpected has counted the status, so TryExclusive can ignore the result: Run stops anyway.
  bool OpenShared() {
    for (;;) {
      const std::int16_t status = TimedOpen(file_, BTR_MODE_NORMAL);
      if (status == BTR_SUCCESS) return true;
      if (status != BTR_FILE_IN_USE) {
        Unexpected("open", status);
        return false;
      }
      Backoff();
    }
  }

  bool Whole(const testsupport::Record& record) {
    if (Identify(record)) return true;
    ++torn_;
    return false;
  }

  void Increment() {
    for (;;) {
      // Reading and writing the counter in one transaction keeps another worker's increment from
      // slipping in between. Each retry begins anew and reads the version again, so a stale value
      // is not written back.
      std::int16_t status = EngineFile::TransactionCall(BTR_OP_BEGIN_TRANSACTION);
      if (status != BTR_SUCCESS) return Unexpected("begin", status);
      testsupport::Record record;
      status = Find(CounterKey, record);
      if (status == BTR_SUCCESS) {
        const auto identity = Identify(record);
        if (!identity) {
          ++torn_;
          EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION);
          return;
        }
        status = file_.UpdateRecord(RecordFor(CounterKey, identity->version + 1));
      }
      if (status == BTR_SUCCESS)
        status = EngineFile::TransactionCall(BTR_OP_END_TRANSACTION);
      else
        EngineFile::TransactionCall(BTR_OP_ABORT_TRANSACTION);
      if (status == BTR_SUCCESS) {
        // Counted only once the end of the transaction has answered 0, because the parent compares
        // the sum of these counts with the counter in the file.
        ++acked_;
        return;
      }
      if (status != BTR_FILE_IN_USE) return Unexpected("increment", status);
      Backoff();
    }
  }

  void WriteRecord(std::uint32_t n) {
    const auto key = static_cast<std::int16_t>(1 + random_() % KeySpace);
    // The worker's id fills the top byte and the round the rest, so no two writes share a version
    // while rounds stay below 16777216: id 2 in round 5 gives 0x02000005.
    const std::uint32_t version = (static_cast<std::uint32_t>(id_) << 24) | n;
    for (;;) {
      testsupport::Record record;
      std::int16_t status = Find(key, record);
      if (status == BTR_SUCCESS) {
        if (!Whole(record)) return;
        status = file_.UpdateRecord(RecordFor(key, version));
        // There is no transaction around Find and the write, so another worker may get there
        // first. A changed record here, or a duplicate key on insert, is a normal outcome and ends
        // the round.
        if (status == BTR_SUCCESS || status == BTR_RECORD_CHANGED) return;
      } else if (status == BTR_KEY_NOT_FOUND) {
        status = file_.InsertRecord(RecordFor(key, version));
        if (status == BTR_SUCCESS || status == BTR_DUPLICATE_KEY) return;
      }
      if (status != BTR_FILE_IN_USE) return Unexpected("write", status);
      Backoff();
    }
  }

  void DeleteRecord() {
    const auto key = static_cast<std::int16_t>(1 + random_() % KeySpace);
    for (;;) {
      testsupport::Record record;
      std::int16_t status = Find(key, record);
      if (status == BTR_KEY_NOT_FOUND) return;
      if (status == BTR_SUCCESS) {
        if (!Whole(record)) return;
        status = file_.Delete();
        if (status == BTR_SUCCESS || status == BTR_RECORD_CHANGED) return;
      }
      if (status != BTR_FILE_IN_USE) return Unexpected("delete", status);
      Backoff();
    }
  }

  void Scan() {
    std::vector<std::uint8_t> record(ErrorRecordLength);
    std::array<std::uint8_t, 2> key{};
    std::uint16_t operation = BTR_OP_GET_FIRST;
    // Six calls, not six records: a busy answer uses up one of them and repeats the same operation
    // on the next.
    for (int i = 0; i < 6; ++i) {
      std::uint16_t length = ErrorRecordLength;
      const std::int16_t status = file_.Call(operation, record, length, key);
      if (status == BTR_END_OF_FILE) return;
      if (status == BTR_FILE_IN_USE) {
        Backoff();
        continue;
      }
      if (status != BTR_SUCCESS) return Unexpected("read", status);
      // Cut to the length returned, so that the check sees the record as it came, then grown again
      // because the next call needs room for a full one.
      record.resize(length);
      if (!Whole(record)) return;
      record.resize(ErrorRecordLength);
      operation = BTR_OP_GET_NEXT;
    }
  }

  // Leaves the shared open for an exclusive try: with others holding the
  // file it must answer 85 at once; the shared reopen waits for nobody either.
  void TryExclusive() {
    // If the close fails, the method leaves without reopening; the count in Unexpected ends the
    // run.
    if (const std::int16_t status = file_.Close(); status != BTR_SUCCESS)
      return Unexpected("close", status);
    EngineFile exclusive;
    const std::int16_t status = TimedOpen(exclusive, BTR_MODE_EXCLUSIVE);
    if (status == BTR_FILE_IN_USE) {
      ++exclusiveRefused_;
    } else if (status == BTR_SUCCESS) {
      ++exclusiveHeld_;
      // Released before the shared reopen below, which would otherwise meet this worker's own
      // exclusive hold.
      exclusive.Close();
    } else {
      Unexpected("exclusive", status);
    }
    OpenShared();
  }

  std::string path_;
  int id_;
  std::mt19937 random_;
  EngineFile file_;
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

// The id must stay below 256 to fit the top byte of a version. A seed fixes the random draws but
// not the run, since Backoff takes draws too, depending on the other workers.
int RunContender(const std::string& path, int id, long operations, std::uint32_t seed) {
  return Contender(path, id, seed).Run(operations);
}

}  // namespace reliability
