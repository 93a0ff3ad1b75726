// The rules every record written by errfile keeps, the editor's own: the
// number a signed 16-bit integer, a name of at most 80 characters, a text
// of at most 900 with each line break stored as a blank, and only
// characters the file can hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errorfile/error_record.h"
#include "tool/message.h"

// Each function answers the file's bytes, or none with problem set to a
// message that names the value.
std::optional<std::int16_t> CheckNumber(std::string_view text, std::string& problem);
std::optional<std::string> CheckName(std::string_view utf8, std::string& problem);
std::optional<std::string> CheckText(std::string_view utf8, std::string& problem);

// The row's record in the file's bytes.
std::optional<ErrorRecord> CheckRow(const InputRow& row, std::string& problem);

// The other way: a record of the file as errfile writes it out, in UTF-8.
Message MessageOf(const ErrorRecord& record);
