// Runs a built program as a child process (posix_spawn: nothing of this
// process's open files or locks goes with it), feeding its standard input
// and collecting its output.
#pragma once

#include <string>
#include <vector>

#include "tests/support/spawn_arguments.h"

namespace testsupport {

struct ProgramResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  int signal = 0;
  std::string out;
  std::string err;
};

// argv[0] is the program's path; it runs to its end.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
                         const ChildSetting& setting = {});

// A program of this build: $VELLUMCRAFT_BIN/name.
std::string BuiltProgram(const std::string& name);

// The path of an executable found on PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

// argv run as user and group (alone, without supplementary groups) through
// setpriv, for tests run as root; empty when setpriv is missing.
std::vector<std::string> AsUser(unsigned user, unsigned group, std::vector<std::string> argv);

}  // namespace testsupport
