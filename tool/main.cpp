// errfile: list, look up, change, bulk-load, export and check error-message
// files from the command line, through the same record file layer and
// status handling as the editor.
#include <CLI/CLI.hpp>

#include <functional>

#include "commands.h"
#include "recfile/allocation.h"

namespace {

struct Subcommand {
  CLI::App* app;
  std::function<ExitStatus(const CommandOptions&)> run;
};

}  // namespace

int main(int argc, char** argv) {
  InitializeRecordFileLayer();
  CLI::App app{
      "Keeps error-message files: one record per error number, with a name of up to 80 "
      "characters and a text of up to 900.",
      "errfile"};
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done, 1 a record-manager failure (reported on standard error), 2 bad "
      "usage, 3 data refused by the rules (nothing written).");
  CommandOptions options;
  std::vector<Subcommand> commands;
  const auto add = [&](const char* name, const char* help, auto run) {
    CLI::App* sub = app.add_subcommand(name, help);
    sub->add_option("FILE", options.File, "the error-message file")->required();
    commands.push_back({sub, run});
    return sub;
  };
  const auto number = [&](CLI::App* sub) {
    sub->add_option("NUMBER", options.Number, "the error number, -32768 to 32767")->required();
  };

  add("new", "create an empty error-message file; an existing one is never replaced", NewCommand);
  add("list", "one line per record in number order: number, a tab, the name", ListCommand);
  number(add("show", "the name and the text of one record", ShowCommand));
  CLI::App* set = add("set", "insert a record, or change the fields given", SetCommand);
  number(set);
  set->add_option("--name", options.Name, "at most 80 characters");
  set->add_option("--text", options.Text, "at most 900 characters; line breaks become blanks");
  number(add("delete", "delete one record", DeleteCommand));
  CLI::App* exporter =
      add("export", "write every record as CSV, JSON or a C header", ExportCommand);
  exporter->add_option("--format", options.Format, "csv, json or c-header")
      ->check(CLI::IsMember({"csv", "json", "c-header"}));
  exporter->add_option("-o,--output", options.Output, "the output file; - is standard output");
  CLI::App* importer = add("import", "load many records at once: all or nothing", ImportCommand);
  importer->add_option("INPUT", options.Input, "CSV or JSON; - is standard input")->required();
  importer->add_option("--format", options.Format, "csv or json (default: by extension)")
      ->check(CLI::IsMember({"csv", "json"}));
  importer->add_flag("--replace", options.Replace, "overwrite records whose number exists");
  add("check", "check the file's records, keys and storage", CheckCommand);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return static_cast<int>(ExitStatus::BadUsage);
  }
  for (const Subcommand& command : commands) {
    if (command.app->parsed()) return static_cast<int>(command.run(options));
  }
  return static_cast<int>(ExitStatus::BadUsage);
}
