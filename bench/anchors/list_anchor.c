/* list_anchor FILE: what a small C program does for `errfile list FILE`:
 * one ordered SELECT through SQLite, printing each record's number and
 * name, a tab between them, a line each. */
#include <sqlite3.h>
#include <stdio.h>

#include "anchor_record.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: list_anchor FILE\n", stderr);
    return 2;
  }
  static char buffer[1 << 16];
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  sqlite3* db = NULL;
  sqlite3_stmt* rows = NULL;
  int done =
      sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT data FROM records ORDER BY k0", -1, &rows, NULL) == SQLITE_OK;
  int rc = SQLITE_ROW;
  while (done && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
    if (sqlite3_column_bytes(rows, 0) != RecordLength) {
      done = 0;
      break;
    }
    const unsigned char* record = sqlite3_column_blob(rows, 0);
    printf("%d\t%.*s\n", NumberOf(record), (int)NameLength(record),
           (const char*)record + NameOffset + 1);
  }
  done = done && rc == SQLITE_DONE;
  sqlite3_finalize(rows);
  sqlite3_close(db);
  return done && fflush(stdout) == 0 ? 0 : 1;
}
