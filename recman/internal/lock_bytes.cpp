/*
 * Sets or releases one byte-range lock without waiting; any fcntl failure, conflicts included,
 * gives false.
 */
#include "internal/lock_bytes.h"

#include <fcntl.h>

namespace recman {

bool LockBytes(int fd, short type, off_t start, off_t length) {
  // The braces zero l_pid, which open file description locks require.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace recman
