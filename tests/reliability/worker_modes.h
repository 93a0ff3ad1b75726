// The modes of the reliability worker (worker_main.cpp), the campaigns'
// second process: each writes through BTRCALL and says on standard output
// what it has done, so that the test can judge the file after the worker is
// killed, crashed by the fault VFS, or done. Each answers the exit status.
#pragma once

#include <cstdint>
#include <string>

namespace reliability {

// Random inserts, updates, deletes and transactions on path: "op N
// <effects>" before each, "ack N" once it answered 0; versions count from
// base; operations 0 = until killed.
int RunWriter(const std::string& path, std::uint32_t seed, long operations, std::uint32_t base);

// One operation (insert, update, delete, transaction, create, replace) under
// the plan in VELLUMCRAFT_FAULT, armed only once the file is open: "ack"
// once it answered 0, then "closed".
int RunCrashOperation(const std::string& path, const std::string& name);

// Mixed operations against other workers, retrying every busy answer, once
// a line on standard input says go; one "result ..." line at the end.
int RunContender(const std::string& path, int id, long operations, std::uint32_t seed);

// As nobody when started by root: "user N", then for open modes 0, -2 and
// -4 "open MODE STATUS" and, when it opened, "insert STATUS", "records N"
// and "close STATUS".
int RunUnprivileged(const std::string& path);
// What it says after the user: the three opens and what each did.
void OpenInEveryMode(const std::string& path);

// In a mount namespace of its own, as root: a file of 30 records on a fresh
// file system at folder, which is then made read-only, opened as
// OpenInEveryMode does; then "entries N", the folder's. "fail mount" when
// the namespace or the mount is not allowed.
int RunReadOnlyMedia(const std::string& folder);

// As nobody when started by root, a colleague who may only read path: a
// copy of it with record number changed to name "FORGED" by plain SQLite,
// whose WAL is then laid beside path; "forged" once it lies there.
int RunForger(const std::string& path, std::int16_t number);

// As nobody when started by root: "user N", "open STATUS" (mode 0), then one
// answer a line: "read" gives "read STATUS DAMAGED CONTENTS" (as Describe
// writes them), "close" gives "close STATUS".
int RunReader(const std::string& path);

// One user's session, one command a line after "user N": open MODE, close,
// update N V, updates N FIRST LAST (until one fails: "updates STATUS LAST
// DONE"), get N ("get STATUS VERSION", or "forged", "bad", "-"), show N (an
// open of its own, read-only: "show OPEN GET SEEN"), cycle N V (an open of
// its own, one update, the close: "cycle OPEN UPDATE CLOSE"), read (as the
// reader's).
int RunSession(const std::string& path);

// As nobody when started by root: read locks over every byte of path and of
// each file beside it that a read descriptor opens, kept until the input
// ends: "squat file:held -wal:refused ..." at the start and after each
// "again" (which tries the refused ones anew).
int RunSquatter(const std::string& path);

// As nobody when started by root: forges as RunForger does ("forged"), then
// ("ready") moves his forged WAL, and an index of zeros, in under path's
// side file names whenever they are deleted; "reset" removes them again and
// answers "reset WALS INDEXES", the counts moved in so far.
int RunPlanter(const std::string& path, std::int16_t number);

// A colleague in the group ("swapping"): replaces path's WAL by a FIFO and a
// plain file, over and over, until the input ends ("swapped N").
int RunWalSwapper(const std::string& path);
// A colleague in the group ("truncating"): truncates path's index to nothing
// whenever it holds bytes, until the input ends ("truncated N").
int RunIndexTruncator(const std::string& path);

// Becomes nobody (65534), or the user VELLUMCRAFT_WORKER_USER names, when
// root, in nogroup or the one group VELLUMCRAFT_WORKER_GROUP names; true when
// there was nothing to drop.
bool DropPrivileges();

}  // namespace reliability
