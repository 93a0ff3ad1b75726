// The text of a report about a failed record-manager call: two lines, each
// ended by CR LF, at most 255 characters, e.g.
//   Btrieve Error # 4 - Key value not found
//   Btrieve Opcode # 5 - Read record equal to key
#pragma once

#include <cstdint>
#include <string>

#include "status/counted_string.h"

std::string ReportMessage(std::int16_t status, const TextString& statusText, std::uint8_t operation,
                          const TextString& operationText);
