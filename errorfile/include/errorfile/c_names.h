// Which identifiers a generated C file must leave alone.
#pragma once

#include <string_view>

// Whether C, C++ or the standard headers give the identifier a meaning a
// macro of that name would change: a keyword of C (C89 to C23) or C++ (to
// C++23) or an alternative token, a standard attribute, a macro or name
// that <stdio.h>, <errno.h>, <assert.h>, <stdlib.h> or <stdint.h> define,
// declare or test (the standards' and glibc's, every E macro among them),
// or a form reserved to the implementation: a leading underscore, or two
// underscores in a row anywhere (C++).
bool IsReservedInC(std::string_view identifier);
