/* set_anchor FILE NUMBER NAME TEXT: what a small C program does for
 * `errfile set FILE NUMBER --name NAME --text TEXT` of a number the file
 * holds: opens the file with SQLite, reads the record by its key, writes
 * it back with the new name and text, closes. The engine's durability
 * (the file's WAL, synchronous=FULL); none of its checks. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "anchor_record.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    fputs("usage: set_anchor FILE NUMBER NAME TEXT\n", stderr);
    return 2;
  }
  unsigned char key[2];
  EncodeNumber(atoi(argv[2]), key);
  const size_t nameLength = strlen(argv[3]);
  const size_t textLength = strlen(argv[4]);
  if (nameLength > NameMax || textLength > TextMax) return 2;

  sqlite3* db = NULL;
  sqlite3_stmt* select = NULL;
  sqlite3_stmt* update = NULL;
  int done = sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) == SQLITE_OK &&
             sqlite3_exec(db, "PRAGMA synchronous=FULL", NULL, NULL, NULL) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "SELECT id, data FROM records WHERE k0 = ?1", -1, &select,
                                NULL) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "UPDATE records SET data = ?1 WHERE id = ?2", -1, &update,
                                NULL) == SQLITE_OK;
  if (done) {
    sqlite3_bind_blob(select, 1, key, 2, SQLITE_STATIC);
    done = sqlite3_step(select) == SQLITE_ROW && sqlite3_column_bytes(select, 1) == RecordLength;
  }
  if (done) {
    unsigned char record[RecordLength];
    memcpy(record, sqlite3_column_blob(select, 1), RecordLength);
    memset(record + NameOffset, 0, RecordLength - NameOffset);
    record[NameOffset] = (unsigned char)nameLength;
    memcpy(record + NameOffset + 1, argv[3], nameLength);
    memcpy(record + TextOffset, argv[4], textLength);
    sqlite3_bind_blob(update, 1, record, RecordLength, SQLITE_STATIC);
    sqlite3_bind_int64(update, 2, sqlite3_column_int64(select, 0));
    sqlite3_reset(select);
    done = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1;
  }
  sqlite3_finalize(select);
  sqlite3_finalize(update);
  if (sqlite3_close(db) != SQLITE_OK) done = 0;
  return done ? 0 : 1;
}
