// errfile's commands and options, defined once: the parser, the help, and
// the shell completion are all made from these definitions.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands.h"

struct CommandLine {
  struct Command {
    CLI::App* app;
    std::function<ExitStatus(const CommandOptions&)> run;
  };

  // Fills app with the commands, which write into options.
  CommandLine(CLI::App& app, CommandOptions& options);

  // The command names, in the order of the help; help last.
  std::vector<std::string> Names() const;
  // What errfile help asked for: the list, or one command's help. REQUIRES:
  // helpTopic empty or one of Names().
  std::string Help() const;
  // A bash script that completes errfile's commands, options and choices.
  std::string BashCompletion() const;

  CLI::App& app;
  std::vector<Command> commands;
  // errfile help [COMMAND], which runs no command on a file.
  CLI::App* helpCommand = nullptr;
  std::string helpTopic;
  // The values an option takes from a fixed list, by command and long name.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> choices;
};

// The exit statuses, for --help and the man page.
extern const char* const ExitStatusHelp;
