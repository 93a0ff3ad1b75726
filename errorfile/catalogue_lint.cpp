/*
 * Reports what is doubtful in a message catalogue, and where a translation departs from its base.
 * CatalogueLint is fed one record at a time: Add judges each by itself and notes its number under
 * its name, and Findings, called after the last Add, reports names used more than once and sorts
 * everything by number. CompareTranslation stands apart from the class and walks two sources side
 * by side.
 */
#include "errorfile/catalogue_lint.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "errorfile/c_header.h"
#include "errorfile/po_checks.h"
#include "errorfile/visible_text.h"

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + Visible(text) + "\"";
}

// Compares ASCII ranges so that the locale has no say. Only the form is judged: "2nd" fails, while
// a keyword such as "int" passes and is left to Add's comparison with IdentifierFor.
bool IsCIdentifier(const std::string& name) {
  const auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  if (name.empty() || !letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// A no-break space counts: it is as invisible at an end as a blank.
constexpr std::array<std::string_view, 5> Blanks = {" ", "\t", "\r", "\n", "\xC2\xA0"};

// Compares prefixes, not single characters, because the no-break space is two bytes in UTF-8.
bool StartsBlank(std::string_view text) {
  return std::any_of(Blanks.begin(), Blanks.end(),
                     [&](std::string_view blank) { return text.starts_with(blank); });
}

bool EndsBlank(std::string_view text) {
  return std::any_of(Blanks.begin(), Blanks.end(),
                     [&](std::string_view blank) { return text.ends_with(blank); });
}

// "starts with a blank", "ends in a blank", both, or none.
std::optional<std::string> BlankEnds(std::string_view text) {
  const bool starts = StartsBlank(text);
  const bool ends = EndsBlank(text);
  if (!starts && !ends) return std::nullopt;
  return starts && ends ? "starts and ends with a blank"
         : starts       ? "starts with a blank"
                        : "ends in a blank";
}

// The length of the printf directive at text[at] ('%'), flags, width,
// precision, length and conversion; 0 when none is there.
std::size_t DirectiveLength(std::string_view text, std::size_t at, bool& blankFlag) {
  std::size_t i = at + 1;
  blankFlag = false;
  const auto has = [&](std::string_view set) {
    return i < text.size() && set.find(text[i]) != std::string_view::npos;
  };
  // Flags may repeat and stand in any order; a blank anywhere among them sets blankFlag.
  for (; has("-+ #0'I"); ++i)
    blankFlag = blankFlag || text[i] == ' ';
  for (; has("0123456789*"); ++i) {
  }
  if (has(".")) {
    for (++i; has("0123456789*"); ++i) {
    }
  }
  // Takes any run of length letters without asking whether C knows the combination. In "5% left"
  // the l is taken here and the e as the conversion, giving "% le".
  for (; has("hlLqjzZt"); ++i) {
  }
  // i stands on the conversion letter: for "% u" at 3 in "100% used", i is 5 and the length 5 + 1
  // - 3 = 3.
  return has("diouxXeEfFgGaAcCsSpnm") ? i + 1 - at : 0;
}

// The directives with a blank flag, which a percent sign before a word
// makes: "100% used" holds "% u".
std::vector<std::string> AccidentalDirectives(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at)) {
    // Skips both signs of "%%", or the second would be read as the start of a directive: "100%%
    // used" yields nothing.
    if (at + 1 < text.size() && text[at + 1] == '%') {
      at += 2;
      continue;
    }
    bool blank = false;
    const std::size_t length = DirectiveLength(text, at, blank);
    if (length != 0 && blank) found.emplace_back(text.substr(at, length));
    // Moves at least past this sign, since the search would otherwise find it again without end.
    at += std::max<std::size_t>(length, 1);
  }
  return found;
}

}  // namespace

void CatalogueLint::Add(const Message& record) {
  const std::int16_t number = record.Number;
  const auto find = [&](std::string what) { findings_.push_back({{number}, std::move(what)}); };

  // Nameless records are noted too; Findings leaves that group out.
  numbersOfName_[record.Name].push_back(number);
  const std::string identifier = IdentifierFor(record.Name, number);
  if (record.Name.empty()) {
    find("the record has no name; the C header calls it " + identifier);
  } else if (!IsCIdentifier(record.Name)) {
    find("the name " + Quoted(record.Name) + " is not a C identifier; the C header calls it " +
         identifier);
  } else if (identifier != record.Name) {
    // Reached by a well-formed name for which IdentifierFor still gives another.
    find("the C header renames the name " + Quoted(record.Name) + " to " + identifier);
  }
  // Such a name has failed IsCIdentifier as well, so it gets two findings.
  if (const std::optional<std::string> blank = BlankEnds(record.Name))
    find("the name " + Quoted(record.Name) + " " + *blank);
  if (const std::optional<std::string> blank = BlankEnds(record.Text)) find("the text " + *blank);
  for (const std::string& directive : AccidentalDirectives(record.Text)) {
    find("the text's " + Quoted(directive) +
         " reads as a format directive; a percent sign is %% in a format");
  }
}

std::vector<LintFinding> CatalogueLint::Findings() {
  std::vector<LintFinding> findings = std::move(findings_);
  findings_.clear();
  for (auto& [name, numbers] : numbersOfName_) {
    // Several records without a name are named as such already.
    if (numbers.size() < 2 || name.empty()) continue;
    findings.push_back({numbers, "the name " + Quoted(name) + " is under more than one number"});
  }
  // Every finding holds at least one number, so front() exists. A name under 3 and 7, added in
  // that order, is sorted in at 3, and stability puts it after the findings Add made for 3.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const LintFinding& a, const LintFinding& b) {
                     return a.Numbers.front() < b.Numbers.front();
                   });
  return findings;
}

// Works like a merge, so both sources must give their records in ascending order of number, and
// nothing once they are at their end.
std::vector<LintFinding> CompareTranslation(const MessageSource& base,
                                            const MessageSource& translation) {
  std::vector<LintFinding> findings;
  std::optional<Message> from = base();
  std::optional<Message> to = translation();
  while (from || to) {
    // Only the side with the lower number moves on. With 1, 2, 4 in the base and 1, 4, 5 in the
    // translation, 2 is reported here, 4 is compared, and 5 is reported below once the base has
    // ended.
    if (!to || (from && from->Number < to->Number)) {
      findings.push_back({{from->Number},
                          "not in the translation (the base names it " + Quoted(from->Name) + ")"});
      from = base();
      continue;
    }
    if (!from || to->Number < from->Number) {
      findings.push_back(
          {{to->Number}, "not in the base (the translation names it " + Quoted(to->Name) + ")"});
      to = translation();
      continue;
    }
    // Both records exist and share a number here. Name and text are checked independently, so one
    // number can give two findings.
    if (from->Name != to->Name) {
      findings.push_back({{to->Number},
                          "the name is " + Quoted(from->Name) + " in the base, " +
                              Quoted(to->Name) + " in the translation"});
    }
    if (const std::optional<std::string> difference =
            PoCheck::FormatDifference(from->Text, to->Text)) {
      findings.push_back(
          {{to->Number},
           "the text's format directives differ from the base's (msgfmt: " + *difference + ")"});
    }
    from = base();
    to = translation();
  }
  return findings;
}
