/*
 * Runs errfile for the tests and moves records into and out of its error files as JSON.
 * MakeErrorFile creates a file and imports into it, and Exported reads one back. Slurp and Write
 * use binary mode, so line ends and control bytes stay as they are.
 */
#include "tests/tool/product_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace producttest {

testsupport::ProgramResult Errfile(std::vector<std::string> args, const std::string& input) {
  args.insert(args.begin(), testsupport::BuiltProgram("errfile"));
  return testsupport::RunProgram(args, input);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool MakeErrorFile(const std::string& path, const std::vector<Record>& records) {
  nlohmann::json rows = nlohmann::json::array();
  for (const Record& record : records)
    rows.push_back({{"number", record.Number}, {"name", record.Name}, {"text", record.Text}});
  const testsupport::ProgramResult made = Errfile({"new", path});
  EXPECT_EQ(made.exitStatus, 0) << made.err;
  // The "-" makes import read the JSON from standard input, which spares a temporary file.
  const testsupport::ProgramResult loaded =
      Errfile({"import", path, "-", "--format", "json"}, rows.dump());
  EXPECT_EQ(loaded.exitStatus, 0) << loaded.err;
  return made.exitStatus == 0 && loaded.exitStatus == 0;
}

std::vector<Record> Exported(const std::string& path) {
  const testsupport::ProgramResult json = Errfile({"export", path, "--format", "json"});
  EXPECT_EQ(json.exitStatus, 0) << json.err;
  std::vector<Record> records;
  // at() and parse throw on a missing field or malformed JSON, which ends the test there.
  for (const nlohmann::json& row : nlohmann::json::parse(json.out))
    records.push_back({row.at("number").get<int>(), row.at("name").get<std::string>(),
                       row.at("text").get<std::string>()});
  return records;
}

std::string CBytes(const std::string& bytes) {
  // Decimal numbers need no escaping: "KE" becomes {75, 69, 0}, and an empty string {0}.
  std::string list = "{";
  for (const char c : bytes)
    list += std::to_string(static_cast<unsigned char>(c)) + ", ";
  return list + "0}";
}

}  // namespace producttest
