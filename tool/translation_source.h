// --source: the error-message file a translation is made from, for the
// formats that take one.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "commands.h"
#include "errorfile/formats.h"

// Whether --source, if given, goes with the format; says so when not.
bool SourceFitsFormat(const CommandOptions& options, const Format& format);

// The names of the records of the file at path, by number: Done, or the
// status of the failure (said or reported).
ExitStatus ReadSourceNames(const std::string& path, std::map<std::int16_t, std::string>& names);
