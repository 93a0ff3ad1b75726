// The error-message files the benchmarks read and write, all made by the
// engine itself in one folder that goes with them: read files of 1,024 to
// 65,536 records, a write file with a run of free numbers, an empty file
// to import into and the CSV to import.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

class BenchFiles {
 public:
  // The first number after the free run of the write file.
  static constexpr int FreeNumbers = 5000;

  // Makes a fresh folder inside base (a folder on the disk to measure:
  // never a RAM file system, or a sync costs nothing) and works in it until
  // it goes, so that a file's bare name reaches it however deep base is.
  explicit BenchFiles(const std::filesystem::path& base);
  ~BenchFiles();
  BenchFiles(const BenchFiles&) = delete;
  BenchFiles& operator=(const BenchFiles&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  // A file of the folder by its name alone, for the record file layer and
  // the editor, which take paths of at most 79 characters.
  static std::string ShortName(const std::string& path);

  // A file of records numbers spread evenly over the 16-bit range (all of
  // them at 65,536). Made on first use; aborts when the engine fails.
  const std::string& Reads(std::size_t records);
  static std::vector<std::int16_t> NumbersOf(std::size_t records);
  // Every number but 0 to FreeNumbers - 1.
  const std::string& Writes();
  // Deletes numbers 0 to count - 1 from the write file again, in one
  // transaction, after a benchmark has inserted them.
  bool FreeAgain(int count);
  const std::string& EmptyFile();
  // Every number, with the same names and texts as the read files.
  const std::string& ImportCsv();
  // The same records as a JSON array, one object a line.
  const std::string& ImportJson();

 private:
  void Build(const std::string& path, const std::vector<std::int16_t>& numbers);

  std::filesystem::path folder_;
  std::filesystem::path previousFolder_;
  std::map<std::size_t, std::string> reads_;
  std::string writes_;
  std::string empty_;
  std::string csv_;
  std::string json_;
};

}  // namespace bench
