// The lint of a catalogue: what in an error-message file that keeps the
// record rules would still hurt the product built on it, or its
// translation. Each finding names the records it is about.
//
//   a name under more than one number
//   a name that is not a C identifier, or that the C header would rename
//     (IdentifierFor decides)
//   a blank at the start or the end of a name or a text
//   a % directive easy to write by accident: a percent sign, a blank and a
//     conversion letter ("100% used" reads as "% u")
//
// and, for a translation against the file it translates:
//
//   a number in one and not the other, a number named otherwise
//   a text whose format directives differ from the base's, as msgfmt
//     --check-format judges them (po_checks.h)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "errorfile/message.h"

struct LintFinding {
  std::vector<std::int16_t> Numbers;  // in number order
  std::string What;                   // printable as it is
};

// Fed a file's records in number order.
class CatalogueLint {
 public:
  void Add(const Message& record);
  // Every finding, ordered by the first number each names; call after the
  // last record.
  std::vector<LintFinding> Findings();

 private:
  std::vector<LintFinding> findings_;
  std::map<std::string, std::vector<std::int16_t>> numbersOfName_;
};

// A translation against the file it translates, both read to their ends.
std::vector<LintFinding> CompareTranslation(const MessageSource& base,
                                            const MessageSource& translation);
