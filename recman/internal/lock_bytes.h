// The bytes of a file that locks are taken on. SQLite's own, on Unix: the
// pending byte, the reserved byte, then the range of its shared lock; and two
// past them that SQLite never uses: one marks a file being built, the other a
// file being written in place (rewrite_notice.h).
#pragma once

#include <sys/types.h>

namespace recman {

inline constexpr off_t PendingByte = 0x40000000;
inline constexpr off_t ReservedByte = PendingByte + 1;
inline constexpr off_t SharedFirst = PendingByte + 2;
inline constexpr off_t SharedSize = 510;
inline constexpr off_t BuildingByte = SharedFirst + SharedSize;
inline constexpr off_t RewritingByte = BuildingByte + 1;

// An open file description lock (F_OFD_SETLK) of type on length bytes from
// start; false when another holds a lock in the way.
bool LockBytes(int fd, short type, off_t start, off_t length);

}  // namespace recman
