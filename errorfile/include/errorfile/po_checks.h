// gettext's own judgement of a text and of a translated entry, through
// libgettextpo, so that errfile marks and refuses exactly what msgfmt would.
// One thread at a time: libgettextpo's error handling is process-wide.
#pragma once

#include <optional>
#include <string>

namespace PoCheck {

// Whether gettext takes the UTF-8 text for a C format string with at least
// one directive: "cannot open %s" and "100% used" ("% u") are, "Done: 100%"
// (no valid directive) and "Done" are not.
bool IsCFormat(const std::string& text);

// What msgfmt --check-format says of the translation of source, both taken
// as C format strings when either is one; none when it accepts them.
std::optional<std::string> FormatDifference(const std::string& source,
                                            const std::string& translation);

// What msgfmt --check says of an entry with that msgid and msgstr, marked
// c-format when the msgid is one; none when it accepts the entry.
std::optional<std::string> EntryProblem(const std::string& msgid, const std::string& msgstr);

}  // namespace PoCheck
