/*
 * Builds errfile's commands on a CLI11 app and derives the help and a bash completion script from
 * what was registered. The constructor ties each subcommand's options to fields of one
 * CommandOptions, and keeps beside the subcommand the function that runs it. Option values that
 * come from a fixed list are also kept in choices, which only the completion reads. The app and
 * the options are held or bound by reference, so both must outlive the parse.
 */
#include "command_line.h"

#include <algorithm>

#include "errorfile/formats.h"

// The extern declaration in the header gives this constant external linkage; without it a const at
// namespace scope would be visible here only.
const char* const ExitStatusHelp =
    "Exit status: 0 done, 1 a record-manager failure (reported on standard error), 2 bad "
    "usage or output that could not be written, 3 data refused by the rules (nothing written) "
    "or problems found by check or lint, 4 no record with that number (show, delete). diff and "
    "merge, as diff(1): 0 the same (a clean merge), 1 they differ (conflicts), 2 trouble.";

namespace {

// Puts between ahead of a word only once text holds something: {"a", "b"} with ", " gives "a, b",
// and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words, const char* between = " ") {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : between) + word;
  return text;
}

// The pointer to member chooses which flag of Format is tested, so one function serves both
// --prefix and --offset, and their help follows the table of formats.
std::string FormatsTaking(bool Format::*takes) {
  std::vector<std::string> names;
  for (const Format& format : Formats()) {
    if (format.*takes) names.emplace_back(format.Name);
  }
  return Joined(names, ", ");
}

}  // namespace

// The lambdas below live only during construction, but the option fields they register stay bound
// to options. The order of registration is the order of the help and of Names().
CommandLine::CommandLine(CLI::App& root, CommandOptions& options) : app(root) {
  // CLI11 owns the subcommand; commands keeps a plain pointer to it, valid as long as app lives.
  const auto command = [&](const char* name, const char* help, auto run) {
    CLI::App* sub = app.add_subcommand(name, help);
    commands.push_back({sub, run});
    return sub;
  };
  // FILE is registered here, ahead of anything the caller adds, because positionals are filled in
  // the order they are registered.
  const auto add = [&](const char* name, const char* help, auto run) {
    CLI::App* sub = command(name, help, run);
    sub->add_option("FILE", options.File, "the error-message file")->required();
    return sub;
  };
  // The number is kept as text. Its range is not checked by the parser but by the command, through
  // RecordRules::CheckNumber.
  const auto number = [&](CLI::App* sub) {
    sub->add_option("NUMBER", options.Number, "the error number, -32768 to 32767")->required();
  };
  const auto format = [&](CLI::App* sub, std::vector<std::string> values, std::string help) {
    sub->add_option("--format", options.Format,
                    help + " (default: by the extension in any letter case; csv for -)")
        ->check(CLI::IsMember(values));
    // The key must be the subcommand's name with the long option name, since BashCompletion looks
    // it up that way. The move stands last because the help and the check above still read values.
    choices[{sub->get_name(), "--format"}] = std::move(values);
  };
  // byDefault is wording for the help only; when the option is absent, Separator stays empty and
  // the format decides.
  const auto separator = [&](CLI::App* sub, const std::string& byDefault) {
    std::vector<std::string> values = {",", ";", "tab", "|", ":"};
    sub->add_option("--separator", options.Separator,
                    "csv's field separator: " + Joined(values) + " (default: " + byDefault + ")")
        ->type_name("CHAR")
        ->transform(CLI::Validator(
            [values](std::string& value) {
              // A real tab character and the word become one spelling, so SeparatorOf has only
              // "tab" to translate.
              if (value == "\t") value = "tab";
              // For a CLI11 validator an empty string means accepted; other text is the error
              // shown.
              if (std::find(values.begin(), values.end(), value) != values.end())
                return std::string();
              return "not a separator errfile takes (" + Joined(values) + ")";
            },
            ""));
    choices[{sub->get_name(), "--separator"}] = std::move(values);
  };

  add("new", "create an empty error-message file; an existing one is never replaced", NewCommand);
  add("list", "one line per record in number order: number, a tab, the name", ListCommand);
  number(add("show", "the name and the text of one record", ShowCommand));
  // Name and Text are optionals that stay unset when not given, which is how SetCommand tells a
  // field to keep from one to change.
  CLI::App* set = add("set", "insert a record, or change the fields given", SetCommand);
  number(set);
  set->add_option("--name", options.Name, "at most 80 characters, no control characters");
  set->add_option("--text", options.Text, "at most 900 characters; line breaks become blanks");
  number(add("delete", "delete one record", DeleteCommand));
  CLI::App* exporter = add("export", "write every record in one of the formats", ExportCommand);
  // Export offers the writable formats and import the readable ones, so the parser already refuses
  // a format that cannot go in that direction.
  format(exporter, WritableFormatNames(), Joined(WritableFormatNames(), ", "));
  exporter->add_option("-o,--output", options.Output,
                       "the output file, replaced only once complete; - is standard output");
  separator(exporter, ",");
  exporter->add_option("--prefix", options.Prefix,
                       "put P before every name in C (" + FormatsTaking(&Format::TakesPrefix) +
                           "; c-source's default: its base name and _)");
  exporter->add_option("--offset", options.Offset,
                       "add N to every number (" + FormatsTaking(&Format::TakesOffset) +
                           "): gencat's numbers start at 1, mc's at 0");
  // Neither value is a file name to complete.
  choices[{"export", "--prefix"}] = {};
  // An empty list is not the same as no entry: BashCompletion finds it and replies with no words,
  // where a missing entry falls back to file names.
  choices[{"export", "--offset"}] = {};
  exporter->add_option("--source", options.Source,
                       "po: the error-message file translated from, whose texts are the msgids");
  CLI::App* importer = add("import", "load many records at once: all or nothing", ImportCommand);
  importer->add_option("INPUT", options.Input, "the records to load; - is standard input")
      ->required();
  format(importer, ReadableFormatNames(), Joined(ReadableFormatNames(), ", "));
  separator(importer, "the header's: , ; or tab");
  importer->add_flag("--replace", options.Replace, "overwrite records whose number exists");
  importer->add_flag("--dry-run", options.DryRun,
                     "read and check everything against the file, write nothing: the count that "
                     "would be written, or every problem");
  importer->add_option("--source", options.Source,
                       "po: the error-message file translated from, whose names are taken");
  importer->add_flag("--mirror", options.Mirror,
                     "also delete the records INPUT does not hold: FILE ends up as INPUT");
  add("check", "check the file's records, keys and storage", CheckCommand);
  CLI::App* lint =
      add("lint", "what in the messages would hurt the product or its translation", LintCommand);
  lint->add_option("--against", options.Against,
                   "the error-message file that FILE translates: numbers, names, directives");
  // Made with command rather than add, because the first positional is called A here; it still
  // lands in options.File.
  CLI::App* diff = command("diff", "the records that differ between two files, one line per number",
                           DiffCommand);
  diff->add_option("A", options.File, "the error-message file compared")->required();
  diff->add_option("B", options.Other, "the file it is compared with")->required();
  // BASE has to come before OURS and THEIRS, so this too avoids add, which would put its own
  // positional first.
  CLI::App* merge = command(
      "merge", "merge two sides of a file record by record (git's merge driver)", MergeCommand);
  merge->add_option("BASE", options.Base, "the common ancestor; an empty file for none")
      ->required();
  merge->add_option("OURS", options.File, "our side, where the result goes")->required();
  merge->add_option("THEIRS", options.Theirs, "their side")->required();
  merge->add_option("-o,--output", options.Merged,
                    "the result into this file instead of OURS, replaced only once complete");

  // Kept out of commands, as it has no function to run; Names and BashCompletion therefore add it
  // by hand.
  helpCommand =
      app.add_subcommand("help", "the help of a command (errfile help import), or this list");
  // The parser writes into this object's own member, so the CommandLine must stay where it was
  // built until parsing is over.
  helpCommand->add_option("COMMAND", helpTopic, "a command");
}

// The formatter is called directly because app.help() hands over to the subcommand that was
// parsed, which would show the help of help itself.
std::string CommandLine::Help() const {
  if (helpTopic.empty())
    return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
  // get_subcommand throws for an unknown name, hence the requirement on helpTopic. The program's
  // name is passed so that it precedes the command in the usage line.
  return app.get_subcommand(helpTopic)->help(app.get_name());
}

// BashCompletion removes the last name to leave help out, so help has to stay at the end.
std::vector<std::string> CommandLine::Names() const {
  std::vector<std::string> names;
  for (const Command& command : commands)
    names.push_back(command.app->get_name());
  names.push_back(helpCommand->get_name());
  return names;
}

std::string CommandLine::BashCompletion() const {
  std::vector<std::string> commandNames = Names();
  commandNames.pop_back();  // help
  // The script takes the first word without a leading dash as the command. For --format=json bash
  // delivers three words, --format, = and json: with the cursor on json, prev is = and is replaced
  // by --format; with the cursor on =, cur is emptied and prev is right already.
  std::string script =
      "# bash completion for errfile, made by errfile --bash-completion\n"
      "# One reply a line, so that a file name with blanks stays one word.\n"
      "_errfile_reply() {\n"
      "  mapfile -t COMPREPLY < <(compgen \"$@\" -- \"$cur\")\n"
      "}\n"
      "_errfile() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  # bash parts --format=json at the '=': the option is the word before it.\n"
      "  if [[ $cur == = ]]; then\n"
      "    cur=\n"
      "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
      "    prev=${COMP_WORDS[COMP_CWORD-2]}\n"
      "  fi\n"
      "  local command= i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    [[ ${COMP_WORDS[i]} != -* ]] && { command=${COMP_WORDS[i]}; break; }\n"
      "  done\n"
      "  local words=\n"
      "  case $command in\n"
      "    '') _errfile_reply -W '" +
      Joined(Names()) + " -V --version --help'; return ;;\n" + "    " + helpCommand->get_name() +
      ") [[ $prev == " + helpCommand->get_name() + " ]] && _errfile_reply -W '" +
      Joined(commandNames) + "'; return ;;\n";
  // Each command becomes one branch of the outer case. Its inner case answers for an option that
  // awaits a value and returns; otherwise words is set and the end of the script chooses between
  // options and files.
  for (const Command& command : commands) {
    std::vector<std::string> options;
    std::string valued;
    for (const CLI::Option* option : command.app->get_options()) {
      // Positionals have no option name to offer; the file-name fallback at the end of the script
      // serves them.
      if (option->get_positional()) continue;
      std::vector<std::string> names;
      for (const std::string& s : option->get_snames())
        names.push_back("-" + s);
      for (const std::string& l : option->get_lnames())
        names.push_back("--" + l);
      options.insert(options.end(), names.begin(), names.end());
      // A flag takes no value, so it is listed among the options but gets no branch: the word
      // after it is completed as usual.
      if (option->get_type_size_max() == 0) continue;
      const std::string longName =
          option->get_lnames().empty() ? std::string() : "--" + option->get_lnames().front();
      // For export's -o,--output nothing is listed, so the branch reads "-o|--output)
      // _errfile_reply -f; return ;;". For --separator the list is put in single quotes, which
      // keep ; and | from being shell syntax; no listed value may hold a single quote itself.
      const auto listed = choices.find({command.app->get_name(), longName});
      const std::string reply = listed != choices.end()
                                    ? "_errfile_reply -W '" + Joined(listed->second) + "'"
                                    : "_errfile_reply -f";
      valued += "        " + Joined(names, "|") + ") " + reply + "; return ;;\n";
    }
    script += "    " + command.app->get_name() + ")\n      case $prev in\n" + valued +
              "      esac\n      words='" + Joined(options) + "' ;;\n";
  }
  // A word that is no command gets no reply. The filenames option lets bash treat replies as
  // paths, such as adding a slash after a folder.
  script +=
      "    *) return ;;\n"
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    _errfile_reply -W \"$words\"\n"
      "  else\n"
      "    _errfile_reply -f\n"
      "  fi\n"
      "}\n"
      "complete -o filenames -F _errfile errfile\n";
  return script;
}
