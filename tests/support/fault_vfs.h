// A fault-injecting SQLite VFS for the engine's fault tests and the
// reliability campaigns, wrapping the real one. Registered as the default
// VFS, so everything that opens a database through SQLite in this process
// goes through it without knowing.
//
// It counts the I/O calls (read, write, truncate, sync) and can, at the n-th:
//   - end the process at once, as a kill would (written data stays written);
//   - fail that call once, or it and every later one, with an I/O error or
//     with disk full;
//   - cut the power: of the writes not yet synced, drop some, reorder them
//     or tear them at a sector boundary, put the disk in that state and end
//     the process.
// Unsynced changes are kept per file (device and inode), so a name deleted
// and made again, or a file renamed, keeps each file's own; whether a
// deletion, a rename or a new directory entry itself survives is outside
// its model.
#pragma once

#include <cstdint>
#include <string>

namespace faultvfs {

enum class Action {
  None,
  Exit,          // _exit(ExitCode) before the call
  FailOnce,      // the call answers Error, later calls work
  FailFromThen,  // the call and every later counted call answer Error
  PowerCut,      // the unsynced writes land partly, then _exit(ExitCode)
};

enum class Error { IoError, DiskFull };

enum class PowerCutMode {
  DropAll,  // no unsynced write reaches the disk
  Drop,     // each unsynced write reaches the disk or not, at random
  Reorder,  // a random subset lands, in a random order
  Tear,     // as Drop, and a write that lands may be cut at a sector
};

enum CallKinds : unsigned {
  Reads = 1u << 0,
  Writes = 1u << 1,
  Truncates = 1u << 2,
  Syncs = 1u << 3,
  AllCalls = Reads | Writes | Truncates | Syncs,
};

struct Plan {
  Action action = Action::None;
  std::uint64_t atCall = 0;   // 1 = the first counted call after the plan is set
  unsigned kinds = AllCalls;  // which calls count
  Error error = Error::IoError;
  PowerCutMode mode = PowerCutMode::Drop;
  std::uint32_t seed = 1;
};

// The exit status of a process ended by Exit or PowerCut.
inline constexpr int ExitCode = 77;

// Registers the VFS as SQLite's default. Idempotent. Call before the first
// database is opened.
void Install();

// Replaces the plan and restarts the call count; revives a VFS that a
// simulated power cut left dead.
void SetPlan(const Plan& plan);
std::uint64_t CountedCalls();
// Whether the plan's fault has happened.
bool Triggered();

// Writes the power-cut state to disk as PowerCut does, without ending the
// process; every later I/O call then fails. For tests of the VFS itself.
void SimulatePowerCutNow();

// Plans read from the environment, for child processes:
// VELLUMCRAFT_FAULT="action=exit|fail-once|fail-from|power-cut;at=N;
//   kinds=rwts;error=io|full;mode=drop-all|drop|reorder|tear;seed=N".
// Installs the VFS and sets the plan when the variable is set.
void InstallFromEnvironment();
std::string Describe(const Plan& plan);
// The text form above; false when a field is not understood.
bool ParsePlan(const std::string& text, Plan& plan);

}  // namespace faultvfs
