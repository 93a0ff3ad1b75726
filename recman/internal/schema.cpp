/*
 * Builds the SQL of a record file's database from its key definition, and uses the same text to
 * create the schema and to recognise it later. CreateSchema runs what ExpectedSchema lists, then
 * stores the definition, the count row and the two version numbers. ReadAndCheck reads those
 * numbers, then the definition, and compares sqlite_schema with what ExpectedSchema makes of it.
 * Changing the SQL built here therefore makes existing files come back as BTR_NOT_OUR_FILE.
 */
#include "internal/schema.h"

#include <algorithm>
#include <cerrno>

#include "internal/sqlite_connection.h"
#include "internal/sqlite_status.h"
#include "recman/btrcall.h"

namespace recman {
namespace {

constexpr std::int64_t ApplicationId = 0x5643524D;  // "VCRM"
// 2 keeps the record count; 1, the same schema without it, is still read
// and written as it is: a build that knows only 1 refuses 2, so that no
// write of its can leave a kept count wrong.
constexpr std::int64_t FormatVersion = 2;
constexpr std::int64_t CountedFormatVersion = 1;

struct SchemaObject {
  std::string type;
  std::string name;
  std::string sql;
  bool operator==(const SchemaObject&) const = default;
};

// SQLite keeps the text after CREATE TABLE as it was given and ReadAndCheck compares it as a
// string, so spacing and case count too.
constexpr const char* LayoutTable =
    "CREATE TABLE layout(id INTEGER PRIMARY KEY CHECK (id = 1), definition BLOB NOT NULL)";
// CreateSchema does not run this: it is the text SQLite records when it makes the table itself.
constexpr const char* SequenceTable = "CREATE TABLE sqlite_sequence(name,seq)";

// Two keys give the columns id, data, k0 and k1. Key columns carry no NOT NULL, whether the key is
// nullable or not.
std::string RecordsTable(const FileDefinition& definition) {
  std::string sql = "CREATE TABLE records(id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL";
  for (std::size_t k = 0; k < definition.keys.size(); ++k)
    sql += ", " + KeyColumn(k) + " BLOB";
  return sql + ")";
}

std::string IndexName(std::size_t key) {
  return "records_" + KeyColumn(key);
}

// A nullable key gets a partial index, which leaves out records whose key is null. Key 1, unique
// and nullable, gives CREATE UNIQUE INDEX records_k1 ON records(k1) WHERE k1 IS NOT NULL.
std::string KeyIndex(const FileDefinition& definition, std::size_t key) {
  const KeyDefinition& spec = definition.keys[key];
  std::string sql = spec.duplicates ? "CREATE INDEX " : "CREATE UNIQUE INDEX ";
  sql += IndexName(key) + " ON records(" + KeyColumn(key) + ")";
  if (spec.nullable) sql += " WHERE " + KeyColumn(key) + " IS NOT NULL";
  return sql;
}

std::vector<SchemaObject> ExpectedSchema(const FileDefinition& definition) {
  std::vector<SchemaObject> objects{
      {"table", "layout", LayoutTable},
      {"table", "records", RecordsTable(definition)},
      {"table", "sqlite_sequence", SequenceTable},
  };
  for (std::size_t k = 0; k < definition.keys.size(); ++k)
    objects.push_back({"index", IndexName(k), KeyIndex(definition, k)});
  // Byte order, as ORDER BY name gives in ReadSchema: records_k10 comes before records_k2.
  // CreateSchema depends on it too: "records" sorts before "records_k0", and a table must exist
  // before its indexes.
  std::sort(objects.begin(), objects.end(),
            [](const SchemaObject& a, const SchemaObject& b) { return a.name < b.name; });
  return objects;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text == nullptr
             ? std::string()
             : std::string(reinterpret_cast<const char*>(text),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::int16_t ReadStatus(sqlite3* db, int rc) {
  return OpenStatusFromSqlite(rc, sqlite3_system_errno(db));
}

// Takes in whatever the database holds, also what SQLite adds by itself: the sqlite_stat1 table of
// ANALYZE would be one object too many for ReadAndCheck.
std::int16_t ReadSchema(sqlite3* db, std::vector<SchemaObject>& objects) {
  Statement statement;
  if (const int rc =
          Prepare(db, "SELECT type, name, sql FROM sqlite_schema ORDER BY name", statement);
      rc != SQLITE_OK)
    return ReadStatus(db, rc);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    objects.push_back({ColumnText(statement.get(), 0), ColumnText(statement.get(), 1),
                       ColumnText(statement.get(), 2)});
  }
  return rc == SQLITE_DONE ? BTR_SUCCESS : ReadStatus(db, rc);
}

std::int16_t ReadDefinition(sqlite3* db, FileDefinition& definition) {
  Statement statement;
  if (const int rc = Prepare(db, "SELECT definition FROM layout WHERE id = 1", statement);
      rc != SQLITE_OK)
    return ReadStatus(db, rc);
  const int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_DONE) return BTR_NOT_OUR_FILE;
  if (rc != SQLITE_ROW) return ReadStatus(db, rc);
  // Asked first, because sqlite3_column_blob would convert a text or a number instead of refusing
  // it. An empty blob comes back as a null pointer and is refused below.
  if (sqlite3_column_type(statement.get(), 0) != SQLITE_BLOB) return BTR_NOT_OUR_FILE;
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement.get(), 0));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0));
  if (bytes == nullptr) return BTR_NOT_OUR_FILE;
  ParsedDefinition parsed = ParseDefinition({bytes, size});
  // A definition that would not be accepted at create time, or that carries
  // more than was kept, was not written by us.
  if (parsed.status != BTR_SUCCESS ||
      !std::equal(parsed.definition.stored.begin(), parsed.definition.stored.end(), bytes,
                  bytes + size))
    return BTR_NOT_OUR_FILE;
  definition = std::move(parsed.definition);
  return BTR_SUCCESS;
}

}  // namespace

std::string KeyColumn(std::size_t key) {
  // Appended, not "k" + ...: GCC 12 at -O3 takes the insert at the front
  // for an overlapping copy (-Wrestrict, GCC bug 105329).
  std::string column = "k";
  column += std::to_string(key);
  return column;
}

bool HeaderClaimsOurs(std::span<const std::uint8_t, 100> header) {
  constexpr char Magic[] = "SQLite format 3";  // with its ending zero: 16 bytes
  // Bytes are widened to 64 bits before the shift, so a first byte of 0x80 or more cannot make the
  // result negative. The user version lies at 60, the application id at 68.
  const auto bigEndian = [&header](std::size_t at) {
    return std::int64_t{header[at]} << 24 | std::int64_t{header[at + 1]} << 16 |
           std::int64_t{header[at + 2]} << 8 | std::int64_t{header[at + 3]};
  };
  // Bytes 18 and 19: the write and read versions, 2 for WAL.
  const std::int64_t version = bigEndian(60);
  return std::equal(header.begin(), header.begin() + sizeof Magic, Magic) && header[18] == 2 &&
         header[19] == 2 && bigEndian(68) == ApplicationId &&
         (version == FormatVersion || version == CountedFormatVersion);
}

// Stops at the first failure and undoes nothing itself; that is left to the caller's transaction.
int CreateSchema(sqlite3* db, const FileDefinition& definition) {
  for (const SchemaObject& object : ExpectedSchema(definition)) {
    if (object.name == "sqlite_sequence") continue;  // SQLite makes it with the AUTOINCREMENT table
    if (const int rc = Execute(db, object.sql.c_str()); rc != SQLITE_OK) return rc;
  }
  Statement insert;
  if (const int rc = Prepare(db, "INSERT INTO layout(id, definition) VALUES(1, ?1)", insert);
      rc != SQLITE_OK)
    return rc;
  sqlite3_bind_blob(insert.get(), 1, definition.stored.data(),
                    static_cast<int>(definition.stored.size()), SQLITE_STATIC);
  if (const int rc = sqlite3_step(insert.get()); rc != SQLITE_DONE) return rc;
  // Must follow the loop: sqlite_sequence exists only once the AUTOINCREMENT table has been
  // created.
  Statement count;
  if (const int rc = Prepare(db, "INSERT INTO sqlite_sequence(name, seq) VALUES(?1, 0)", count);
      rc != SQLITE_OK)
    return rc;
  sqlite3_bind_text(count.get(), 1, RecordCountRow, -1, SQLITE_STATIC);
  if (const int rc = sqlite3_step(count.get()); rc != SQLITE_DONE) return rc;
  const std::string version = "PRAGMA application_id=" + std::to_string(ApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(FormatVersion);
  return Execute(db, version.c_str());
}

// Dropping records takes its indexes with it. SQLite does not let sqlite_sequence be dropped, so
// its rows are deleted, the record count among them, and the empty table stays.
int DropSchema(sqlite3* db) {
  return Execute(db,
                 "DROP TABLE IF EXISTS records; DROP TABLE IF EXISTS layout;"
                 "DELETE FROM sqlite_sequence");
}

// Adds up two counts, and anything above 0 means that no number is left. A sequence of
// 9223372036854775806, with no record at the limit, gives 0; one higher gives at least 1. The
// typeof test also catches a NULL sequence, for which the comparison alone would not be true.
// After a failed query runOut is false, so the result code must be looked at first.
int NumbersRunOut(sqlite3* db, bool& runOut) {
  std::int64_t count = 0;
  const int rc = QueryInteger(db,
                              "SELECT (SELECT count(*) FROM sqlite_sequence WHERE name = 'records'"
                              " AND (typeof(seq) <> 'integer' OR seq >= 9223372036854775807))"
                              " + (SELECT count(*) FROM records WHERE id = 9223372036854775807)",
                              count);
  runOut = rc == SQLITE_OK && count > 0;
  return rc;
}

// The order matters: a foreign database is turned away by its numbers before a table it may not
// have is queried, and the expected schema can be built only from a definition already read. Both
// outputs are written only once the checks have passed, so a failure leaves the caller's values as
// they were.
std::int16_t ReadAndCheck(sqlite3* db, FileDefinition& definition, bool* countKept) {
  std::int64_t value = 0;
  if (const int rc = QueryInteger(db, "PRAGMA application_id", value); rc != SQLITE_OK)
    return ReadStatus(db, rc);
  if (value != ApplicationId) return BTR_NOT_OUR_FILE;
  if (const int rc = QueryInteger(db, "PRAGMA user_version", value); rc != SQLITE_OK)
    return ReadStatus(db, rc);
  if (value != FormatVersion && value != CountedFormatVersion) return BTR_NOT_OUR_FILE;
  const bool kept = value == FormatVersion;
  FileDefinition candidate;
  if (const std::int16_t status = ReadDefinition(db, candidate); status != BTR_SUCCESS)
    return status;
  std::vector<SchemaObject> objects;
  if (const std::int16_t status = ReadSchema(db, objects); status != BTR_SUCCESS) return status;
  if (objects != ExpectedSchema(candidate)) return BTR_NOT_OUR_FILE;
  definition = std::move(candidate);
  if (countKept != nullptr) *countKept = kept;
  return BTR_SUCCESS;
}

}  // namespace recman
