/*
 * Makes a uniquely named folder under the system's temporary folder and removes it with its
 * contents on destruction.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <system_error>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vellumcraft-XXXXXX").string();
  // mkdtemp writes the name it chose over the Xs in pattern itself.
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category());
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only folders made by a test must not keep their contents alive.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  // The iterator visits only what lies inside, so the folder itself is done separately.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
