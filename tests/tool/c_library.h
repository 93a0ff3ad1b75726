// What the real compiler's standard headers give a meaning, read from the
// compiler itself (gcc -E and -dM), and the modes a product compiles in.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ctools {

struct CMode {
  std::string Name;                // "C89", "C++17", ... as tests print it
  std::string Program;             // "gcc" or "g++"
  std::vector<std::string> Flags;  // the standard and the language
};

inline void PrintTo(const CMode& mode, std::ostream* out) {
  *out << mode.Name;
}

// C89, C99, C11 and C2x with gcc; C++98, C++17 and C++20 with g++; each
// -pedantic with every warning an error.
std::vector<CMode> StrictModes();
// gcc's GNU C with _GNU_SOURCE, where glibc declares the most.
CMode GnuMode();

// The C preprocessor's tokens of text: identifiers, pp-numbers, literals
// (each one token), ## and single punctuators; blanks dropped.
std::vector<std::string> Tokens(const std::string& text);
bool IsIdentifier(const std::string& token);

struct Macro {
  std::optional<std::vector<std::string>> Parameters;  // none: object-like
  std::vector<std::string> Body;
};
// The macros of gcc -dM output, by name.
std::map<std::string, Macro> ParseDefines(const std::string& text);

// Every identifier the headers give a meaning in the mode, less the forms
// reserved to the implementation (a leading underscore, two in a row): the
// macros the compiler and the headers define, every identifier of their
// preprocessed declarations, and what each macro expands to (its body,
// less its parameters, the operands of # and ##, and the arguments of a
// macro that only stringizes or pastes them). Empty when the compiler
// failed; failure says why.
std::set<std::string> LibraryNames(const std::string& compiler, const CMode& mode,
                                   const std::vector<std::string>& headers, std::string& failure);

}  // namespace ctools
