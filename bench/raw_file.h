// The anchor: a plain SQLite connection on an engine's file, the statements
// a hand-written program would use for each lookup, prepared once, bound
// with the same encoded keys. Same journal mode (the file's WAL), the same
// synchronous setting and page cache as the engine; none of the engine's
// checks.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace bench {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

class RawFile {
 public:
  explicit RawFile(const std::string& path);
  bool Ready() const { return ready_; }

  // Each answers whether a row came; data gets the record, key the stored
  // index value (the engine hands both back too).
  bool Equal(std::span<const std::uint8_t> key, std::span<std::uint8_t> data,
             std::array<std::uint8_t, 2>& found);
  bool KeyOnly(std::span<const std::uint8_t> key, std::array<std::uint8_t, 2>& found);
  bool Next(std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> data);
  bool Previous(std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> data);
  bool First(std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> data);
  bool Last(std::array<std::uint8_t, 2>& key, std::span<std::uint8_t> data);

  bool Insert(std::span<const std::uint8_t> record, std::span<const std::uint8_t> key);
  bool Update(std::int64_t id, std::span<const std::uint8_t> record);
  bool Delete(std::span<const std::uint8_t> key);
  std::int64_t IdOf(std::span<const std::uint8_t> key);
  bool Begin();
  bool Commit();

 private:
  bool Read(sqlite3_stmt* statement, std::span<std::uint8_t> data,
            std::array<std::uint8_t, 2>& key);
  bool Run(sqlite3_stmt* statement);

  std::unique_ptr<sqlite3, ConnectionCloser> db_;
  Statement equal_, keyOnly_, next_, previous_, first_, last_;
  Statement insert_, update_, delete_, idOf_, begin_, commit_;
  bool ready_ = false;
};

// What a hand-written program does to add one record to a closed file:
// opens it, sets the same synchronous mode, inserts, closes.
bool InsertOnce(const std::string& path, std::span<const std::uint8_t> record,
                std::span<const std::uint8_t> key);

// Whether two files hold the same records, byte for byte, with the same
// keys, in key order.
bool SameRecords(const std::string& a, const std::string& b);

}  // namespace bench
