/* show_anchor FILE NUMBER: what a small C program does for `errfile show
 * FILE NUMBER`: opens the file read-only with SQLite, reads the record by
 * its key, prints its name and its text, a line each, and closes. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>

#include "anchor_record.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: show_anchor FILE NUMBER\n", stderr);
    return 2;
  }
  unsigned char key[2];
  EncodeNumber(atoi(argv[2]), key);
  sqlite3* db = NULL;
  sqlite3_stmt* select = NULL;
  int done = sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "SELECT data FROM records WHERE k0 = ?1", -1, &select, NULL) ==
                 SQLITE_OK;
  if (done) {
    sqlite3_bind_blob(select, 1, key, 2, SQLITE_STATIC);
    done = sqlite3_step(select) == SQLITE_ROW && sqlite3_column_bytes(select, 0) == RecordLength;
  }
  if (done) {
    const unsigned char* record = sqlite3_column_blob(select, 0);
    done = printf("%.*s\n%.*s\n", (int)NameLength(record), (const char*)record + NameOffset + 1,
                  (int)TextLength(record), (const char*)record + TextOffset) > 0;
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return done && fflush(stdout) == 0 ? 0 : 1;
}
