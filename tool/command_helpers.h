// What the commands share: checks of their arguments and the names in
// their messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands.h"
#include "errorfile/formats.h"
#include "tool/tool_file.h"

// Whether the record manager can take path as it is or below the working
// folder; says so on standard error when not.
bool PathFits(const std::string& path);
// The exit status for a file that would not open: 3 for one that is not an
// error-message file.
ExitStatus OpenFailure(const ToolFile& file);
// The NUMBER of a command that reads or deletes one record; none, said,
// when it is not a 16-bit number.
std::optional<std::int16_t> NumberArgument(const CommandOptions& options);
// The format for standard input and output when --format names none.
inline constexpr const char* DefaultFormat = "csv";
// --format, else the one the other file's extension names in any letter
// case, else for "-" the default; none, said, when the extension names no
// format or the format cannot do what is asked.
const Format* FormatOf(const CommandOptions& options, const std::string& otherFile, bool writing);
// --separator as a character, '\0' when not given; none, said, when the
// format has no separator.
std::optional<char> SeparatorOf(const CommandOptions& options, const Format& format);
// Reads the record of number: Done, or NoSuchRecord (said), or a failure
// (reported).
ExitStatus ReadRecord(ErrorFile& file, const CommandOptions& options, std::int16_t number);
