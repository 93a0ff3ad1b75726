// An error-message file through the record file layer: the one sequence
// that creates such a file, and the check that an open file is one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "errorfile/error_record.h"
#include "recfile/record_file.h"

// The file's one key, on Number, and the parameters File New creates the
// file with: one unique, fixed 2-byte signed integer key at
// position 1; fixed-length records, pages of 1024 bytes.
namespace ErrorFileLayout {
inline constexpr std::uint16_t KeyPosition = 1;
inline constexpr std::uint16_t KeyLength = 2;
inline constexpr std::uint16_t KeyFlags = BTR_KEY_EXTENDED_TYPE;  // unique, not modifiable
inline constexpr std::uint8_t KeyExtendedType = BTR_TYPE_INTEGER;
inline constexpr std::uint8_t KeyNullValue = 0;
inline constexpr std::uint8_t KeyJustification = 0;
inline constexpr std::uint16_t FileFlags = 0;
inline constexpr std::uint16_t PageSize = 1024;
inline constexpr std::uint16_t Preallocation = 0;
// An existing file is never replaced.
inline constexpr std::int8_t CreateKeyNumber = BTR_CREATE_KEEP_EXISTING;
}  // namespace ErrorFileLayout

// Defines the file's key and creates the file under file's name; an
// existing file is never replaced. The outcome is in file.GetStatus(); the
// file is not opened.
void CreateErrorFile(RecordFile& file);

// What keeps an open file from having the error-message layout, one line
// each; empty when it has it. Reads only what Open took from the file's
// statistics.
std::vector<std::string> ErrorFileLayoutProblems(const RecordFile& file);

// For a file just opened: when it lacks the error-message layout, closes it
// and answers why, "not an error-message file: PATH: problem; problem";
// none when it has the layout. No record has been read or written by then,
// so no record of another layout is ever taken for one of this.
std::optional<std::string> CloseIfNotAnErrorMessageFile(RecordFile& file);
