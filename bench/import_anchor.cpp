// The anchor of a bulk load: raw SQLite putting every 16-bit number's
// record into an empty file of the engine's in one transaction, with one
// prepared statement, the engine's encoded keys, the file's WAL and
// synchronous=FULL. Exit status 0 when all went in.
#include <sqlite3.h>

#include <cstdio>

#include "error_records.h"
#include "raw_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: import_anchor FILE\n", stderr);
    return 2;
  }
  bench::RawFile file(argv[1]);
  if (!file.Ready() || !file.Begin()) return 1;
  for (int n = -32768; n <= 32767; ++n) {
    const auto number = static_cast<std::int16_t>(n);
    if (!file.Insert(bench::RecordOf(number), bench::EncodedKey(number))) return 1;
  }
  return file.Commit() ? 0 : 1;
}
