// A new file while it is built: .recman-<16 hex digits>.tmp in the target's
// folder, marked by a write lock on a byte SQLite never uses, held through a
// descriptor of its own for as long as the object lives. What a killed
// create left behind holds no such lock, so a later create in the folder can
// tell it from a file that another live process is still building.
#pragma once

#include <string>

namespace recman {

class FileUnderConstruction {
 public:
  FileUnderConstruction() = default;
  // Closes the descriptor, which must be after SQLite's connection to the
  // file has closed (the close drops this process's locks on it).
  ~FileUnderConstruction();
  FileUnderConstruction(const FileUnderConstruction&) = delete;
  FileUnderConstruction& operator=(const FileUnderConstruction&) = delete;

  // An empty file under a fresh name in directory, marked. 0 or the errno.
  int Make(const std::string& directory);
  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

// Removes from directory the temporary files, and their WAL, index and
// journal, that no live create holds; what may not be removed stays.
void RemoveAbandonedBuilds(const std::string& directory);

}  // namespace recman
