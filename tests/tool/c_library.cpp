/*
 * Collects the unreserved identifiers that a set of headers brings into a program in a given
 * language mode. LibraryNames runs the preprocessor twice on the same includes, once for the
 * declarations and once for the macro definitions. The declarations are split by Tokens; the
 * definitions go through ParseDefines, and Unexpanded then finds the macro arguments that are
 * never expanded. AddBodyNames uses that to take from each macro body the names a use of the macro
 * can leave in the program, without those that are just stringized or pasted.
 */
#include "tests/tool/c_library.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tests/support/run_program.h"

namespace ctools {
namespace {

bool StartsIdentifier(char c) {
  // The cast is needed because isalpha is undefined for a negative char, which a byte above 127
  // can be.
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool InIdentifier(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// A leading underscore or a double one anywhere counts: _Exit and a__b are reserved, a_b is not.
bool Reserved(const std::string& name) {
  return name.starts_with('_') || name.find("__") != std::string::npos;
}

// The parameter positions of each function-like macro whose argument never
// reaches the output expanded: every use is an operand of # or ##.
std::map<std::string, std::set<std::size_t>> Unexpanded(
    const std::map<std::string, Macro>& macros) {
  // These built-in operators have no #define to analyse, so they are entered by hand. Otherwise
  // __has_include(<a.h>) in a body would add a and h as names.
  std::map<std::string, std::set<std::size_t>> unexpanded = {
      {"_Pragma", {0}}, {"__has_include", {0}}, {"__has_include_next", {0}}};
  for (const auto& [name, macro] : macros) {
    if (!macro.Parameters) continue;
    const std::vector<std::string>& body = macro.Body;
    for (std::size_t p = 0; p < macro.Parameters->size(); ++p) {
      std::string parameter = (*macro.Parameters)[p];
      // A plain "..." is used in the body as __VA_ARGS__, while a named "args..." is used as args.
      if (parameter == "...") parameter = "__VA_ARGS__";
      if (parameter.ends_with("...")) parameter.resize(parameter.size() - 3);
      bool used = false;
      bool expanded = false;
      for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != parameter) continue;
        used = true;
        // For S(x) with body #x, position 0 is recorded. For T(x) with body #x x, the second use
        // is no operand, so the argument is expanded and the position is left out.
        const bool operand = (i > 0 && (body[i - 1] == "#" || body[i - 1] == "##")) ||
                             (i + 1 < body.size() && body[i + 1] == "##");
        if (!operand) expanded = true;
      }
      // A parameter the body never uses is not recorded.
      if (used && !expanded) unexpanded[name].insert(p);
    }
  }
  return unexpanded;
}

// Works in two passes: the first marks the indexes of tokens that do not stand as names of their
// own, the second adds the remaining identifiers. Marking by index and not by spelling lets a name
// count where it also appears outside a paste.
void AddBodyNames(const Macro& macro,
                  const std::map<std::string, std::set<std::size_t>>& unexpanded,
                  std::set<std::string>& names) {
  const std::vector<std::string>& body = macro.Body;
  std::set<std::string> parameters;
  if (macro.Parameters) {
    for (std::string parameter : *macro.Parameters) {
      if (parameter == "...") parameter = "__VA_ARGS__";
      if (parameter.ends_with("...")) parameter.resize(parameter.size() - 3);
      parameters.insert(parameter);
    }
  }
  std::set<std::size_t> skipped;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // In a ## b, with ## at index 1, indexes 0 and 2 are skipped: the two are pasted into another
    // token and never appear as a and b.
    if ((body[i] == "#" || body[i] == "##") && i + 1 < body.size()) skipped.insert(i + 1);
    if (body[i] == "##" && i > 0) skipped.insert(i - 1);
    const auto call = unexpanded.find(body[i]);
    if (call == unexpanded.end() || i + 1 >= body.size() || body[i + 1] != "(") continue;
    std::size_t depth = 0;
    std::size_t argument = 0;
    // Commas separate arguments at depth 1 only. In S(a, (b, c)), a is argument 0 and the whole
    // inner bracket is argument 1.
    for (std::size_t k = i + 1; k < body.size(); ++k) {
      if (body[k] == "(") {
        ++depth;
        if (depth == 1) continue;
      } else if (body[k] == ")") {
        if (--depth == 0) break;
      } else if (body[k] == "," && depth == 1) {
        ++argument;
        continue;
      }
      if (call->second.count(argument) != 0) skipped.insert(k);
    }
  }
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Parameters are left out because a use replaces them with the caller's text.
    if (IsIdentifier(body[i]) && skipped.count(i) == 0 && parameters.count(body[i]) == 0)
      names.insert(body[i]);
  }
}

}  // namespace

std::vector<CMode> StrictModes() {
  std::vector<CMode> modes;
  // Skipping the first letter turns "c89" into the name "C89"; below, skipping three turns "c++98"
  // into "C++98".
  for (const char* standard : {"c89", "c99", "c11", "c2x"})
    modes.push_back(
        {std::string("C") + (standard + 1), "gcc", {std::string("-std=") + standard, "-x", "c"}});
  for (const char* standard : {"c++98", "c++17", "c++20"})
    modes.push_back({std::string("C++") + (standard + 3),
                     "g++",
                     {std::string("-std=") + standard, "-x", "c++"}});
  // Put in front of each mode's own flags; with -Werror any warning makes the compiler fail.
  for (CMode& mode : modes)
    mode.Flags.insert(mode.Flags.begin(), {"-Wall", "-Wextra", "-pedantic", "-Werror"});
  return modes;
}

CMode GnuMode() {
  return {"GNU C", "gcc", {"-std=gnu2x", "-D_GNU_SOURCE", "-x", "c"}};
}

// A rough C lexer, enough to tell names from literals and numbers. Other punctuation comes out one
// character at a time, so "->" is two tokens; ## stays whole because the macro analysis looks for
// it.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++i;
    } else if (c == '"' || c == '\'') {
      std::size_t end = i + 1;
      // A backslash takes the next character with it, so the escaped quote in "a\"b" does not end
      // the literal.
      while (end < text.size() && text[end] != c)
        end += text[end] == '\\' ? 2u : 1u;
      tokens.push_back(text.substr(i, end + 1 - i));
      i = end + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0 ||
               (c == '.' && i + 1 < text.size() &&
                std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0)) {
      std::size_t end = i + 1;
      while (end < text.size()) {
        const char d = text[end];
        // A sign belongs to the number after an exponent letter: 1e+5 is one token, 1+5 is three.
        if ((d == '+' || d == '-') && std::strchr("eEpP", text[end - 1]) != nullptr) {
          ++end;
        } else if (InIdentifier(d) || d == '.') {
          // Suffixes and hex digits stay in the number, so 10UL does not yield a name UL.
          ++end;
        } else {
          break;
        }
      }
      tokens.push_back(text.substr(i, end - i));
      i = end;
    } else if (StartsIdentifier(c)) {
      std::size_t end = i;
      while (end < text.size() && InIdentifier(text[end]))
        ++end;
      const std::string word = text.substr(i, end - i);
      // An encoding prefix belongs to its literal.
      const bool prefix = end < text.size() && (text[end] == '"' || text[end] == '\'') &&
                          (word == "L" || word == "u" || word == "U" || word == "u8");
      // The prefix is dropped, and the next round starts at the quote and reads the literal.
      if (!prefix) tokens.push_back(word);
      i = end;
    } else if (c == '#' && i + 1 < text.size() && text[i + 1] == '#') {
      tokens.emplace_back("##");
      i += 2;
    } else {
      tokens.emplace_back(1, c);
      ++i;
    }
  }
  return tokens;
}

bool IsIdentifier(const std::string& token) {
  return !token.empty() && StartsIdentifier(token.front()) &&
         std::all_of(token.begin(), token.end(), InIdentifier);
}

// Expects one definition per line, as the preprocessor prints them; other lines are skipped, and a
// later definition of a name replaces an earlier one.
std::map<std::string, Macro> ParseDefines(const std::string& text) {
  std::map<std::string, Macro> macros;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("#define ")) continue;
    std::size_t at = 8;
    std::size_t nameEnd = at;
    while (nameEnd < line.size() && InIdentifier(line[nameEnd]))
      ++nameEnd;
    Macro macro;
    at = nameEnd;
    // The bracket must touch the name. "#define A(x) x" takes a parameter, while "#define A (1)"
    // is object-like with a body of three tokens.
    if (at < line.size() && line[at] == '(') {
      const std::size_t close = line.find(')', at);
      // Set even for F(), whose empty list still marks it as function-like.
      macro.Parameters.emplace();
      std::string parameter;
      for (std::size_t k = at + 1; k < close; ++k) {
        if (line[k] == ',') {
          macro.Parameters->push_back(parameter);
          parameter.clear();
        } else if (line[k] != ' ') {
          parameter += line[k];
        }
      }
      // The last parameter has no comma after it; for F() there is nothing to add.
      if (!parameter.empty()) macro.Parameters->push_back(parameter);
      at = close + 1;
    }
    macro.Body = Tokens(line.substr(at));
    macros[line.substr(8, nameEnd - 8)] = std::move(macro);
  }
  return macros;
}

// On failure the result is an empty set, so the caller has to look at failure to tell that from
// headers without names. On success failure is left untouched.
std::set<std::string> LibraryNames(const std::string& compiler, const CMode& mode,
                                   const std::vector<std::string>& headers, std::string& failure) {
  std::string source;
  for (const std::string& header : headers)
    source += "#include <" + header + ">\n";
  // The source comes through standard input, which has no file extension; the mode's -x flag tells
  // the compiler the language.
  std::vector<std::string> argv = {compiler};
  argv.insert(argv.end(), mode.Flags.begin(), mode.Flags.end());
  std::vector<std::string> declarations = argv;
  // -E stops after preprocessing and -P leaves out the line markers, whose file names would
  // otherwise be in the text.
  declarations.insert(declarations.end(), {"-E", "-P", "-"});
  std::vector<std::string> defines = argv;
  // -dM prints the macros defined at the end of the input, the compiler's predefined ones
  // included.
  defines.insert(defines.end(), {"-E", "-dM", "-"});
  const testsupport::ProgramResult text = testsupport::RunProgram(declarations, source);
  const testsupport::ProgramResult macros = testsupport::RunProgram(defines, source);
  if (text.exitStatus != 0 || macros.exitStatus != 0) {
    failure = mode.Name + ": " + text.err + macros.err;
    return {};
  }
  std::set<std::string> names;
  std::size_t start = 0;
  while (start < text.out.size()) {
    std::size_t end = text.out.find('\n', start);
    if (end == std::string::npos) end = text.out.size();
    const std::string line = text.out.substr(start, end - start);
    start = end + 1;
    // GCC's pragmas are not expanded.
    if (line.find_first_not_of(' ') != std::string::npos &&
        line[line.find_first_not_of(' ')] == '#')
      continue;
    // Takes any identifier in the text, so keywords and the parameter names of prototypes are in
    // the set as well.
    for (const std::string& token : Tokens(line)) {
      if (IsIdentifier(token)) names.insert(token);
    }
  }
  const std::map<std::string, Macro> parsed = ParseDefines(macros.out);
  const std::map<std::string, std::set<std::size_t>> unexpanded = Unexpanded(parsed);
  // A macro contributes its own name and those its body can put into a program that uses it.
  for (const auto& [name, macro] : parsed) {
    names.insert(name);
    AddBodyNames(macro, unexpanded, names);
  }
  // Filtered last, so that names from declarations, macros and bodies pass the same test.
  std::erase_if(names, Reserved);
  return names;
}

}  // namespace ctools
