// The error number as the form shows it and as the record commands read it.
//
// Plain C++, so that tools without a toolkit can share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Leading blanks, an optional '+' or '-', then decimal digits or '$' and
// hexadecimal digits in either case, and nothing else (a trailing blank
// included).
// None when the text does not have that form or its value does not fit 32
// bits (hexadecimal: 8 digits' worth, read as two's complement).
std::optional<std::int32_t> ParseNumberText(std::string_view text);

// The record's number: the low 16 bits of the parsed value, two's
// complement, so 65535 gives -1. No range check.
std::optional<std::int16_t> NumberFromText(std::string_view text);

// Decimal digits, a minus sign in front of a negative value, nothing else.
std::string NumberToText(std::int16_t number);
