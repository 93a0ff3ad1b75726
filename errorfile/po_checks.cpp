#include "errorfile/po_checks.h"

#include "gettext_problems.h"

namespace {

// libgettextpo checks a message only inside a catalogue, and has no call
// that frees a message of its own: one catalogue holds one message, which
// every check fills anew.
class Probe {
 public:
  Probe()
      : catalogue_(po_file_create()), iterator_(po_message_iterator(catalogue_.get(), nullptr)) {
    message_ = po_message_create();
    po_message_set_msgctxt(message_, "0");
    po_message_set_msgid(message_, "");
    po_message_set_msgstr(message_, "");
    po_message_insert(iterator_.get(), message_);
  }

  // What the check finds in msgid and msgstr, first problem only.
  std::optional<std::string> Check(const std::string& msgid, const std::string& msgstr,
                                   bool cFormat, bool formatOnly) {
    po_message_set_msgid(message_, msgid.c_str());
    po_message_set_msgstr(message_, msgstr.c_str());
    po_message_set_format(message_, "c-format", cFormat ? 1 : 0);
    GettextProblems found;
    if (formatOnly) {
      po_message_check_format(message_, GettextProblems::Handler());
    } else {
      po_message_check_all(message_, iterator_.get(), GettextProblems::Handler());
    }
    if (found.problems.empty()) return std::nullopt;
    return found.problems.front().What;
  }

 private:
  Catalogue catalogue_;
  MessageIterator iterator_;
  po_message_t message_;  // the catalogue's
};

Probe& TheProbe() {
  static Probe probe;
  return probe;
}

}  // namespace

namespace PoCheck {

bool IsCFormat(const std::string& text) {
  // A valid format has directives exactly when it holds a '%'. libgettextpo
  // says whether a msgid is valid only through its check of a msgstr: a
  // lone "%" is never valid, and is refused only against a valid msgid.
  if (text.find('%') == std::string::npos) return false;
  return TheProbe().Check(text, "%", true, true).has_value();
}

std::optional<std::string> FormatDifference(const std::string& source,
                                            const std::string& translation) {
  if (translation.empty()) return std::nullopt;
  const bool cFormat = IsCFormat(source) || IsCFormat(translation);
  if (!cFormat) return std::nullopt;
  return TheProbe().Check(source, translation, true, true);
}

std::optional<std::string> EntryProblem(const std::string& msgid, const std::string& msgstr) {
  if (msgstr.empty()) return std::nullopt;
  return TheProbe().Check(msgid, msgstr, IsCFormat(msgid), false);
}

}  // namespace PoCheck
