// A C source that holds every record's number, name and text in a table in
// number order, and defines the two lookups its header declares (a
// CHeaderWriter with Lookups): <prefix>text(number) and <prefix>name(number),
// each a binary search that answers a null pointer for a number the file
// does not hold. The names and texts stand in string literals of printable
// ASCII, every other byte and everything that could start a trigraph, an
// escape or the end of a comment escaped, so that no record can change what
// the compiler reads. C99 and later; it includes nothing, so that no
// record's constant can meet a name of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errorfile/message.h"

class CSourceWriter : public MessageWriter {
 public:
  // header is the file name of the header beside it, for the opening
  // comment.
  CSourceWriter(std::string prefix, std::int64_t offset, std::string header);
  void Begin(std::string& out) override;
  void Add(std::string& out, const Message& message) override;
  void End(std::string& out) override;

 private:
  std::string prefix_;
  std::int64_t offset_;
  std::string header_;
  bool any_ = false;
};

// A byte as C and gencat read it in a literal: a backslash and always three
// octal digits, so that a digit after it is not taken in.
std::string OctalEscape(unsigned char c);

// Bytes as a C string literal, quotes included, of printable ASCII alone.
std::string CStringLiteral(std::string_view bytes);

// The prefix of a C source and its header when none is given: the output's
// base name without its extension as IdentifierFor makes it, and an
// underscore ("app_errors.c" -> "app_errors_").
std::string DefaultCSourcePrefix(std::string_view baseName);

// Why the prefix cannot name the lookups: PrefixProblem's reason, or a
// lookup's name that C or C++ has taken ("type" makes typename). None when
// it can.
std::optional<std::string> CSourcePrefixProblem(std::string_view prefix);
