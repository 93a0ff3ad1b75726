/*
 * Looks the user up with the reentrant getpwuid_r and copies the name out before its buffer goes;
 * otherwise the number is given.
 */
#include "status/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string UserName(uid_t user) {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(user);
}
