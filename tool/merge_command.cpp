// errfile merge: the three-way merge by number that git runs as a merge
// driver (errfile merge %O %A %B). The result goes into OURS in one
// transaction, or with -o into a file that is put in place only once it is
// complete; each conflict is named on standard error with both versions,
// and OURS' record is kept at it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "command_helpers.h"
#include "commands.h"
#include "errorfile/cp1252.h"
#include "errorfile/output.h"
#include "errorfile/record_merge.h"
#include "say.h"

namespace {

// git hands the driver an empty file as the ancestor when each side added
// the file on its own.
bool IsEmptyFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

// A folder of this process's own under $TMPDIR, removed with what is in it:
// the result is made there, with the journal the engine keeps beside it,
// where no one else can reach or plant anything.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "errfile-merge-XXXXXX").string();
    if (error) {
      Say("cannot make a temporary folder: " + error.message());
    } else if (mkdtemp(pattern.data()) == nullptr) {
      Say("cannot make a temporary folder in " + pattern.substr(0, pattern.rfind('/')) + ": " +
          std::strerror(errno));
    } else {
      path_ = pattern;
    }
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The output would overwrite one of the files merged, or what is kept
// beside it.
bool WritesOverAnInput(const CommandOptions& options) {
  for (const std::string& input : {options.Base, options.File, options.Theirs}) {
    if (!ErrorFile::IsTheFileOrBesideIt(*options.Merged, input)) continue;
    Say("the output " + *options.Merged + " is one of the files merged (" + input +
        ") or kept beside it; nothing was written");
    return true;
  }
  return false;
}

// The bytes of a closed file, which the engine leaves whole, into out.
bool CopyInto(Output& out, const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Say("cannot read " + path + ": " + std::strerror(errno));
    return false;
  }
  std::array<char, 1 << 16> buffer{};
  ssize_t n = 0;
  while ((n = read(fd, buffer.data(), buffer.size())) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Say("cannot read " + path + ": " + std::strerror(errno));
      break;
    }
    out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    if (out.Failed()) break;
  }
  close(fd);
  return n == 0 && !out.Failed();
}

// side is padded to the longest, so that both versions' fields line up.
void SayVersion(const std::string& side, const std::optional<ErrorRecord>& record) {
  if (!record) {
    Say("  " + side + " (deleted)");
    return;
  }
  Say("  " + side + " name: " + cp1252::ToUtf8(record->Name));
  Say("  " + std::string(side.size(), ' ') + " text: " + cp1252::ToUtf8(record->Text));
}

void SayConflicts(const std::vector<MergeConflict>& conflicts) {
  for (const MergeConflict& conflict : conflicts) {
    const char* what = !conflict.Ours     ? "deleted in ours, changed in theirs"
                       : !conflict.Theirs ? "changed in ours, deleted in theirs"
                       : conflict.Base    ? "changed differently on both sides"
                                          : "added differently on both sides";
    Say("conflict at " + std::to_string(conflict.Number) + ": " + what + "; ours is kept");
    SayVersion("ours  ", conflict.Ours);
    SayVersion("theirs", conflict.Theirs);
  }
  Say(std::to_string(conflicts.size()) + (conflicts.size() == 1 ? " conflict" : " conflicts") +
      ", ours kept at each: settle them with errfile set or errfile delete, or in the editor");
}

// The merge into a new file made in a private folder, then copied to out.
std::int16_t MergeThrough(const MergeFiles& files, Output& out, MergeOutcome& outcome) {
  const PrivateFolder folder;
  if (!folder.Made()) return BTR_IO_ERROR;
  const std::string path = folder.File("merged.err");
  std::int16_t status = BTR_SUCCESS;
  {
    ToolFile result(path);
    if (!result.Create() || !result.OpenAndSay(false)) return result.Status();
    status = MergeInto(files, result, outcome);
    // The last close folds the journal into the file.
    if (!result.Close() && status == BTR_SUCCESS) status = result.Status();
  }
  if (status != BTR_SUCCESS) return status;
  return CopyInto(out, path) ? BTR_SUCCESS : BTR_IO_ERROR;
}

}  // namespace

ExitStatus MergeCommand(const CommandOptions& options) {
  for (const std::string& path : {options.Base, options.File, options.Theirs}) {
    if (!PathFits(path)) return ExitStatus::Trouble;
  }
  std::optional<ToolFile> base;
  if (!IsEmptyFile(options.Base)) {
    base.emplace(options.Base);
    if (!base->OpenAndSay(true)) return ExitStatus::Trouble;
  }
  ToolFile ours(options.File);
  ToolFile theirs(options.Theirs);
  if (!ours.OpenAndSay(options.Merged.has_value()) || !theirs.OpenAndSay(true))
    return ExitStatus::Trouble;
  // Looked at once the files are open, when what the engine keeps beside
  // them is there to be seen.
  if (options.Merged && WritesOverAnInput(options)) return ExitStatus::Trouble;
  const MergeFiles files{base ? &*base : nullptr, ours, theirs};

  MergeOutcome outcome;
  std::int16_t status = BTR_SUCCESS;
  if (options.Merged) {
    Output out(*options.Merged, Say);
    if (!out.Open()) return ExitStatus::Trouble;
    status = MergeThrough(files, out, outcome);
    if (status == BTR_SUCCESS && !out.Finish()) return ExitStatus::Trouble;
  } else {
    status = MergeIntoOurs(files, outcome);
  }
  if (status != BTR_SUCCESS) {
    Say("nothing was written");
    return ExitStatus::Trouble;
  }
  if (outcome.Conflicts.empty()) return ExitStatus::Done;
  SayConflicts(outcome.Conflicts);
  return ExitStatus::Differ;
}
