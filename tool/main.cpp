// errfile: list, look up, change, bulk-load, export and check error-message
// files from the command line, through the same record file layer and
// status handling as the editor.
#include <fcntl.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "command_line.h"
#include "errorfile/output.h"
#include "errorfile/visible_text.h"
#include "recfile/allocation.h"
#include "recman/seam.h"
#include "say.h"

namespace {

// A standard stream that was closed gets a descriptor that refuses every
// transfer, so that no file opened later takes its number and the writes
// meant for it fail as they should.
void FillClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int refusing = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (refusing >= 0 && refusing != fd) {
      dup2(refusing, fd);
      close(refusing);
    }
  }
}

// Whether word names a command; said when it does not.
bool KnownCommand(const std::string& word, const CommandLine& line) {
  const std::vector<std::string> names = line.Names();
  if (std::find(names.begin(), names.end(), word) != names.end()) return true;
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ", ") + name;
  std::fprintf(stderr, "errfile: unknown command '%s'\nerrfile: commands: %s (errfile --help)\n",
               Visible(word).c_str(), list.c_str());
  return false;
}

// The first word that is not an option, when it names no command.
bool ReportUnknownCommand(int argc, char** argv, const CommandLine& line) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (!word.starts_with("-")) return !KnownCommand(word, line);
  }
  return false;
}

// Help, the version and the completion script reach standard output as
// every other output does: a full or closed one fails, said.
int Print(const std::string& text) {
  Output out("-", Say);
  out.Write(text);
  return static_cast<int>(out.Finish() ? ExitStatus::Done : ExitStatus::BadUsage);
}

// What CLI11 prints for --help or --version, printed as any output.
int PrintFor(const CLI::App& app, const CLI::Error& e) {
  std::ostringstream text;
  app.exit(e, text);
  return Print(text.str());
}

}  // namespace

int main(int argc, char** argv) {
  FillClosedStandardStreams();
  InitializeRecordFileLayer();
  InstallRecordManager(RecmanRecordManager());
  CLI::App app{
      "Keeps error-message files: one record per error number, with a name of up to 80 "
      "characters and a text of up to 900.",
      "errfile"};
  app.require_subcommand(1);
  app.footer(ExitStatusHelp);
  app.set_version_flag("-V,--version", std::string("errfile ") + ERRFILE_VERSION);
  bool completion = false;
  app.add_flag("--bash-completion", completion, "print the bash completion script")->group("");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("errfile: ") + e.what() + "\nerrfile: errfile --help tells more\n";
  });
  CommandOptions options;
  const CommandLine line(app, options);
  if (ReportUnknownCommand(argc, argv, line)) return static_cast<int>(ExitStatus::BadUsage);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return PrintFor(app, e);
  } catch (const CLI::CallForAllHelp& e) {
    return PrintFor(app, e);
  } catch (const CLI::CallForVersion& e) {
    return PrintFor(app, e);
  } catch (const CLI::RequiredError& e) {
    // --bash-completion alone needs no command.
    if (!completion) {
      app.exit(e);
      return static_cast<int>(ExitStatus::BadUsage);
    }
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return static_cast<int>(ExitStatus::BadUsage);
  }
  if (completion) return Print(line.BashCompletion());
  if (line.helpCommand->parsed()) {
    if (!line.helpTopic.empty() && !KnownCommand(line.helpTopic, line))
      return static_cast<int>(ExitStatus::BadUsage);
    return Print(line.Help());
  }
  for (const CommandLine::Command& command : line.commands) {
    if (command.app->parsed()) return static_cast<int>(command.run(options));
  }
  return static_cast<int>(ExitStatus::BadUsage);
}
