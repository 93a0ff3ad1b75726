#include "file_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>

namespace bench {

bool ClosedFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(path, error);
  if (error) return false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == file) return false;
  }
  const auto walSize = std::filesystem::file_size(path + "-wal", error);
  return error || walSize == 0;
}

std::optional<std::uint32_t> WalGeneration(const std::string& path) {
  const int fd = open((path + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Magic, format version, page size, then the checkpoint sequence, all
  // big-endian.
  std::array<unsigned char, 16> header{};
  const bool read = pread(fd, header.data(), header.size(), 0) == 16;
  close(fd);
  if (!read) return std::nullopt;
  return std::uint32_t{header[12]} << 24 | std::uint32_t{header[13]} << 16 |
         std::uint32_t{header[14]} << 8 | header[15];
}

bool IntoLongSession(const std::string& path, const std::function<bool(int round)>& commit) {
  // SQLite checkpoints after the commit that takes the WAL past 1,000
  // pages, and starts it again with the next write.
  constexpr int MaxRounds = 1000;
  std::optional<std::uint32_t> first;
  for (int round = 0; round < MaxRounds; ++round) {
    if (!commit(round)) return false;
    const std::optional<std::uint32_t> now = WalGeneration(path);
    if (!first) {
      first = now;
    } else if (now != first) {
      return true;
    }
  }
  return false;
}

}  // namespace bench
