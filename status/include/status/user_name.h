// The name a message gives a user: his login name, or his number when the
// system knows none (a file of a user removed since, a shared disk).
#pragma once

#include <sys/types.h>

#include <string>

std::string UserName(uid_t user);
