/*
 * Maps SQLite's codes to statuses in two steps: the few extended codes that need a status of their
 * own first, then the primary code. OpenStatusFromSqlite decides only what means something else
 * while a file is being identified, and leaves the rest to StatusFromSqlite.
 */
#include "internal/sqlite_status.h"

#include <cerrno>

#include "recman/btrcall.h"

namespace recman {

std::int16_t StatusFromSqlite(int resultCode) {
  switch (resultCode) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return BTR_SUCCESS;
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return BTR_DUPLICATE_KEY;
    case SQLITE_IOERR_NOMEM:
      return BTR_OUT_OF_MEMORY;
    default:
      break;
  }
  // The low byte is the primary code. SQLITE_IOERR_NOMEM, 3082, would give 10 here, a plain I/O
  // error, so it has to be caught above.
  switch (resultCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
      return BTR_FILE_IN_USE;
    case SQLITE_FULL:
      return BTR_DISK_FULL;
    case SQLITE_NOMEM:
      return BTR_OUT_OF_MEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return BTR_ACCESS_DENIED;
    default:
      return BTR_IO_ERROR;
  }
}

std::int16_t OpenStatusFromSqlite(int resultCode, int errnoValue) {
  switch (resultCode & 0xFF) {
    case SQLITE_CANTOPEN:
      // SQLITE_CANTOPEN does not say why, so errno chooses the status; an errno of 0 ends as an
      // I/O error.
      switch (errnoValue) {
        case ENOENT:
          return BTR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
          return BTR_ACCESS_DENIED;
        case EISDIR:
        case ENAMETOOLONG:
        case ENOTDIR:
          return BTR_INVALID_FILE_NAME;
        case ENOMEM:
          return BTR_OUT_OF_MEMORY;  // the engine's look at the name could not be kept
        default:
          return BTR_IO_ERROR;
      }
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:  // a table or column of ours is missing
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_FORMAT:
    case SQLITE_RANGE:
      return BTR_NOT_OUR_FILE;
    default:
      return StatusFromSqlite(resultCode);
  }
}

}  // namespace recman
