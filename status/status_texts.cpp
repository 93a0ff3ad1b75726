/*
 * Turns status and operation codes into fixed English texts. Both public functions go through
 * Lookup, a binary search over a constant table that gives the caller's fallback when no row has
 * the exact code. The search relies on ascending codes, which a compile-time check enforces, so a
 * row put in the wrong place stops the build. The returned views point at string literals and stay
 * valid for the whole run.
 */
#include "status/status_texts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The code is an int so that a signed 16-bit status and an unsigned 16-bit operation both fit
// unchanged.
struct CodeText {
  int code;
  std::string_view text;
};

// The record manager's statuses, plus 120, which the record file layer sets
// itself when a buffer cannot be allocated.
constexpr std::array<CodeText, 76> StatusTexts{{
    {0, "No error"},
    {1, "Invalid operation"},
    {2, "I/O error"},
    {3, "File not open"},
    {4, "Key value not found"},
    {5, "Duplicate keys not allowed"},
    {6, "Invalid key number"},
    {7, "Different key number from previous read"},
    {8, "Invalid file positioning"},
    {9, "End of file"},
    {10, "Key data may not be modified"},
    {11, "Invalid file name"},
    {12, "File not found"},
    {14, "Pre-Image file open error"},
    {15, "Pre-Image file I/O error"},
    {16, "Expansion file error"},
    {17, "Close error"},
    {18, "Disk full"},
    {19, "Unrecoverable error, File may be corrupt"},
    {20, "Record Manager not loaded"},
    {21, "Key buffer too short"},
    {22, "Data buffer too short"},
    {23, "Position block is not 128 bytes in size"},
    {24, "Page size error"},
    {25, "File creation error"},
    {26, "Number of keys is invalid"},
    {27, "Invalid key position"},
    {28, "Invalid record length"},
    {29, "Invalid key length"},
    {30, "File is not a Btrieve file"},
    {36, "/T option was not specified"},
    {37, "A transaction is already active"},
    {38, "Transaction control file I/O error"},
    {39, "No begin transaction issued"},
    {40, "Maximum number of transaction files (12) exceeded"},
    {41, "Operation not allowed"},
    {42, "Incomplete accelerated access, File may be corrupt"},
    {43, "Invalid record address"},
    {44, "Null key path"},
    {45, "Inconsistent key flags"},
    {46, "Access to file denied"},
    {47, "Maximum number of files open"},
    {48, "Invalid alternate collating sequence definition"},
    {49, "Key type error"},
    {50, "Owner is already set"},
    {51, "Invalid owner"},
    {52, "Error writing cache buffer"},
    {53, "Invalid Btrieve version"},
    {54, "Variable page error"},
    {55, "Autoincrement key error"},
    {56, "A supplemental index is damaged"},
    {57, "Expanded memory error"},
    {58, "Compression buffer too short"},
    {59, "File already exists"},
    {74, "Automatic transaction abort"},
    {78, "Deadlock detected"},
    {80, "Record has been changed"},
    {81, "File lock error"},
    {82, "File positioning lost"},
    {83, "Read outside of a transaction"},
    {84, "Record in use"},
    {85, "File in use"},
    {86, "File table is full"},
    {87, "No file handles available"},
    {88, "Incompatible file open mode"},
    {90, "Redirected device table full"},
    {91, "Server error"},
    {92, "Transaction table full"},
    {93, "Lock types are incompatible"},
    {94, "Permission error"},
    {95, "Session no longer valid"},
    {96, "Communications environment error"},
    {97, "Data message to small"},
    {98, "Internal TTS error"},
    {100, "File cannot take more records, or is damaged"},
    {120, "Out of Memory"},
}};

// The array size is written out and must grow with the rows. A size larger than the number of rows
// would leave rows of code 0 at the end, and these fail the order check below. Gaps are allowed:
// 16 to 18 have no row and get the fallback.
constexpr std::array<CodeText, 33> OperationTexts{{
    {0, "Open file"},
    {1, "Close file"},
    {2, "Insert new record"},
    {3, "Update existing record"},
    {4, "Delete record"},
    {5, "Read record equal to key"},
    {6, "Read next record"},
    {7, "Read previous record"},
    {8, "Read record greater than key"},
    {9, "Read record greater than or equal to key"},
    {10, "Read record less than key"},
    {11, "Read record less than or equal to key"},
    {12, "Read first record"},
    {13, "Read last record"},
    {14, "Create file"},
    {15, "Get file statistics"},
    {19, "Begin transaction"},
    {20, "End transaction"},
    {21, "Abort transaction"},
    {22, "Get record position"},
    {23, "Read record by position"},
    {24, "Step to next record"},
    {25, "Unload record manager"},
    {26, "Get version number"},
    {27, "Unlock"},
    {28, "Reset record manager"},
    {29, "Set file owner"},
    {30, "Clear file owner"},
    {31, "Creating supplemental index"},
    {32, "Dropping supplemental index"},
    {33, "Step to first record"},
    {34, "Step to last record"},
    {35, "Step to previous record"},
}};

// Strictly ascending: equal neighbours fail too, so no code can have two texts. A row 13 placed
// after 14 is refused, and so is a second 84.
template <std::size_t N>
constexpr bool SortedByCode(const std::array<CodeText, N>& table) {
  for (std::size_t i = 1; i < N; ++i) {
    if (table[i - 1].code >= table[i].code) return false;
  }
  return true;
}
static_assert(SortedByCode(StatusTexts) && SortedByCode(OperationTexts));

// The table must be sorted by code. The fallback is returned as a view, so its characters must
// outlive the caller's use of it; both callers pass literals.
template <std::size_t N>
std::string_view Lookup(const std::array<CodeText, N>& table, int code, std::string_view fallback) {
  const auto it = std::lower_bound(table.begin(), table.end(), code,
                                   [](const CodeText& row, int c) { return row.code < c; });
  // The search gives the first row whose code is not below the one asked for, which need not be a
  // match. Status 13 lands on the row for 14 and -1 on the row for 0, so both get the fallback.
  // Status 121 lands on the end, which must be ruled out before the row is read.
  return it != table.end() && it->code == code ? it->text : fallback;
}

}  // namespace

// The status is looked up unmasked: 260 is searched for as 260 and gives the fallback, not the
// text of 4.
std::string_view StatusTextOf(std::int16_t status) {
  return Lookup(StatusTexts, status, "Unknown error");
}

std::string_view OperationTextOf(std::uint16_t operation) {
  return Lookup(OperationTexts, operation, "Unknown operation");
}
