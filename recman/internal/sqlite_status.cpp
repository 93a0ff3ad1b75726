#include "recman/internal/sqlite_status.h"

#include <cerrno>

#include "recman/internal/status_codes.h"

namespace recman {

std::int16_t StatusFromSqlite(int resultCode) {
  switch (resultCode) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return status::Success;
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return status::DuplicateKey;
    case SQLITE_IOERR_NOMEM:
      return status::OutOfMemory;
    default:
      break;
  }
  switch (resultCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
      return status::FileInUse;
    case SQLITE_FULL:
      return status::DiskFull;
    case SQLITE_NOMEM:
      return status::OutOfMemory;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return status::AccessDenied;
    default:
      return status::IoError;
  }
}

std::int16_t OpenStatusFromSqlite(int resultCode, int errnoValue) {
  switch (resultCode & 0xFF) {
    case SQLITE_CANTOPEN:
      switch (errnoValue) {
        case ENOENT:
          return status::FileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
          return status::AccessDenied;
        case EISDIR:
        case ENAMETOOLONG:
        case ENOTDIR:
          return status::InvalidFileName;
        default:
          return status::IoError;
      }
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:  // a table or column of ours is missing
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_FORMAT:
    case SQLITE_RANGE:
      return status::NotOurFile;
    default:
      return StatusFromSqlite(resultCode);
  }
}

}  // namespace recman
