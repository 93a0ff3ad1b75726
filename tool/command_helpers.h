// What the commands share: checks of their arguments and the names in
// their messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands.h"
#include "errorfile/error_record.h"
#include "tool/error_file.h"
#include "tool/message.h"

// The NUMBER of a command that reads or deletes one record; none, said,
// when it is not a 16-bit number.
std::optional<std::int16_t> NumberArgument(const CommandOptions& options);
// --format, else from the other file's extension, else csv.
std::string FormatOf(const CommandOptions& options, const std::string& otherFile);
// Reads the record of number: Done, or NoSuchRecord (said), or a failure
// (reported).
ExitStatus ReadRecord(ErrorFile& file, const CommandOptions& options, std::int16_t number);
