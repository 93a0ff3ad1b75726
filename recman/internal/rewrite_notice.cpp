#include "internal/rewrite_notice.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "internal/lock_bytes.h"

namespace recman {

int RewriteNotice::BeforeRewrite() {
  if (!locked_) locked_ = LockBytes(fd_, F_WRLCK, RewritingByte, 1);
  if (underWay_) return SQLITE_OK;
  underWay_ = true;
  return Tell();
}

void RewriteNotice::Done() {
  if (locked_) LockBytes(fd_, F_UNLCK, RewritingByte, 1);
  locked_ = underWay_ = false;
}

int RewriteNotice::Tell() const {
  // "SQLite format 3": the byte is the same before and after. A file still
  // empty is no one's snapshot.
  unsigned char first = 0;
  const ssize_t read = pread(fd_, &first, 1, 0);
  if (read == 0) return SQLITE_OK;
  if (read != 1 || pwrite(fd_, &first, 1, 0) != 1) return SQLITE_IOERR_WRITE;
  return SQLITE_OK;
}

bool RewriteUnderWay(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = RewritingByte;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
  return lock.l_type != F_UNLCK;
}

}  // namespace recman
