// The layer's string routines for counted-string key fields. All work in
// place on a working string of up to 255 characters; comparisons unsigned.
#pragma once

#include <cstdint>

#include "status/counted_string.h"

using KeyString = CountedString<255>;

// Drops trailing, then leading characters with a code of 32 or less.
void Trim(KeyString& s);
// Blanks behind up to width; never shortens.
void PadRight(KeyString& s, std::uint8_t width);
// Blanks in front up to width; never shortens.
void PadLeft(KeyString& s, std::uint8_t width);
