// A C header of named constants, one per record, built from the names. The
// texts go into comments with everything that could end a comment, splice a
// line or hold a control character escaped, so that no record can change
// the program that includes the header; no name is one that C, C++ or the
// standard headers give a meaning (c_names.h), so that the header may come
// before or after any of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errorfile/c_names.h"
#include "errorfile/message.h"

// The identifier a record's name becomes in C, before collisions with other
// records are resolved; the one place that decides it. The prefix, then the
// name with every run of characters outside [A-Za-z0-9_] as one underscore
// ("ERROR_" and the number, M for minus, when it leaves no letter, or with
// a prefix no letter or digit); two underscores in a row become one, a
// leading digit or underscore gets "E_" in front, and a name that
// IsReservedInC holds an underscore after it ("EOF" -> "EOF_", "and" ->
// "and_", "__x" -> "E_x").
// REQUIRES: PrefixProblem(prefix) is none.
std::string IdentifierFor(const std::string& name, int number, std::string_view prefix = {});

// Why prefix cannot stand before every name of a C file: it may hold ASCII
// letters, digits and single underscores, and start with a letter. None
// when it can; the empty prefix can.
std::optional<std::string> PrefixProblem(std::string_view prefix);

// The names one generated file gives its records in C: IdentifierFor, then
// the number (and a count) after a name another record or the file itself
// has taken. Each change beyond the prefix is told to renamed, e.g.
// "2: \"Bad name!\" -> Bad_name_".
class CNames {
 public:
  CNames(std::string prefix, std::function<void(const std::string&)> renamed);
  // A name the file needs for itself (its guard, its functions).
  void Reserve(const std::string& name) { taken_.insert(name); }
  std::string For(const Message& message);

 private:
  std::string prefix_;
  std::function<void(const std::string&)> renamed_;
  std::set<std::string> taken_;
};

struct CHeaderSettings {
  // The header's file name, or the error file's: the guard is made from it.
  std::string GuardSource;
  // Put before every name.
  std::string Prefix;
  // Added to every number.
  std::int64_t Offset = 0;
  // Declares the lookups <Prefix>text and <Prefix>name that a C source of
  // the same records defines (c_source.h), for C and for C++.
  bool Lookups = false;
  std::function<void(const std::string&)> Renamed;
};

class CHeaderWriter : public MessageWriter {
 public:
  explicit CHeaderWriter(CHeaderSettings settings);
  void Begin(std::string& out) override;
  void Add(std::string& out, const Message& message) override;
  void End(std::string& out) override;

 private:
  CHeaderSettings settings_;
  std::string guard_;
  CNames names_;
};

struct CHeader {
  std::string Text;
  std::vector<std::string> Renamed;
};

CHeader MakeCHeader(const std::vector<Message>& messages, const std::string& guardSource,
                    const std::string& prefix = {});

// The names of the lookups a C source defines for a prefix.
std::string TextLookupName(std::string_view prefix);
std::string NameLookupName(std::string_view prefix);

// A text as it stands in a comment of the header.
std::string CommentText(const std::string& text);

// A value as a C constant expression of type int: a negative one in
// parentheses, so that no operator before it can take its minus.
std::string CConstant(std::int64_t value);
