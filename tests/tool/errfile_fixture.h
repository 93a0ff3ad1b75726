// The built errfile program on real files, as the tests of tool/ drive it:
// its runs, the files they leave, and records written as another program
// would have written them.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "errorfile/error_record.h"
#include "recman/btrcall.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tool/tool_file.h"

namespace tooltest {

using testsupport::ProgramResult;

// The names in a folder, sorted.
inline std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Errfile : public testing::Test {
 protected:
  ProgramResult Run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
    return testsupport::RunProgram(args, input);
  }

  // Every record of a file, as stored, in number order.
  static std::vector<std::vector<std::uint8_t>> Records(const std::string& path) {
    std::vector<std::vector<std::uint8_t>> records;
    ToolFile file(path);
    EXPECT_TRUE(file.Open(true));
    for (bool more = file.First(); more; more = file.Next()) {
      records.emplace_back(file.Raw().begin(), file.Raw().end());
    }
    EXPECT_TRUE(file.AtEnd());
    return records;
  }

  std::string NewFile(const std::string& name = "t.err") {
    const std::string path = dir_.File(name);
    EXPECT_EQ(Run({"new", path}).exitStatus, 0);
    return path;
  }

  // errfile with its standard output sent by the shell to a file, or closed
  // (output "closed").
  ProgramResult RunWithOutput(std::vector<std::string> args, const std::string& output) {
    const std::string redirect = output == "closed" ? ">&-" : ">" + output;
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirect,
                                     testsupport::BuiltProgram("errfile")};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunProgram(argv);
  }

  // A record as another program may have written it: the name and text
  // bytes as given, however long or odd.
  static void PutForeign(const std::string& path, std::int16_t number, const std::string& name,
                         const std::string& text) {
    ToolFile file(path);
    ASSERT_TRUE(file.Open(false));
    ASSERT_TRUE(file.Insert(ErrorRecord{number, "", ""}));
    auto* raw = file.Records().DataBuffer();
    raw[ErrorRecord::NameOffset] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), raw + ErrorRecord::NameOffset + 1);
    std::copy(text.begin(), text.end(), raw + ErrorRecord::TextOffset);
    file.Records().Update();
    ASSERT_EQ(file.Status(), BTR_SUCCESS);
  }

  // Runs SQL on the file beside the engine, as damage or another program
  // would change it.
  static void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // A file with records first to first + count - 1.
  std::string FileOf(int first, int count, const std::string& name = "many.err") {
    const std::string path = NewFile(name);
    std::string csv = "number,name,text\r\n";
    for (int n = first; n < first + count; ++n)
      csv += std::to_string(n) + ",NAME_" + std::to_string(n) + ",text of " + std::to_string(n) +
             " " + std::string(200, 't') + "\r\n";
    EXPECT_EQ(Run({"import", path, "-", "--format", "csv"}, csv).exitStatus, 0);
    return path;
  }

  // A file of the test's folder holding bytes: its path.
  std::string InputFile(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::TempDir dir_;
};

}  // namespace tooltest
