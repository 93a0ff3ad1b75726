// What the tests of the formats that go into a product share: errfile
// itself, error files made through it, and expected bytes written for a
// C program without our own escaping.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace producttest {

struct Record {
  int Number = 0;
  std::string Name;  // UTF-8
  std::string Text;  // UTF-8
};

testsupport::ProgramResult Errfile(std::vector<std::string> args, const std::string& input = "");
std::string Slurp(const std::string& path);
void Write(const std::string& path, const std::string& text);

// A new error-message file at path that holds the records, loaded by
// errfile import from JSON; false, reported, when errfile refused.
bool MakeErrorFile(const std::string& path, const std::vector<Record>& records);
// Every record of the file as errfile's JSON export gives it.
std::vector<Record> Exported(const std::string& path);

// An initializer of unsigned char for the bytes and a zero after them:
// "{0x4b, 0x45, 0}".
std::string CBytes(const std::string& bytes);

}  // namespace producttest
