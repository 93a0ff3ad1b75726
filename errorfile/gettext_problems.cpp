#include "gettext_problems.h"

#include <cstdlib>

namespace {

thread_local GettextProblems* Current = nullptr;

}  // namespace

void CatalogueFree::operator()(po_file_t file) const {
  if (const char* const* domains = po_file_domains(file)) {
    for (; *domains != nullptr; ++domains) {
      const MessageIterator messages(po_message_iterator(file, *domains));
      while (po_message_t message = po_next_message(messages.get()))
        po_message_set_msgctxt(message, nullptr);
    }
  }
  po_file_free(file);
}

GettextProblems::GettextProblems() : outer_(Current) {
  Current = this;
}

GettextProblems::~GettextProblems() {
  Current = outer_;
}

const po_xerror_handler* GettextProblems::Handler() {
  static const po_xerror_handler handler = {&Error, &Error2};
  return &handler;
}

po_file_t GettextProblems::Read(const char* path) {
  reading_ = true;
  // After a jump libgettextpo has left its input open and its catalogue
  // unfreed: a fatal error is rare enough to pay that.
  if (setjmp(fatal_) != 0) {
    reading_ = false;
    return nullptr;
  }
  po_file_t file = po_file_read(path, Handler());
  reading_ = false;
  return file;
}

void GettextProblems::Keep(int severity, std::size_t line, const char* text) {
  if (severity == PO_SEVERITY_WARNING) return;
  std::string what = text != nullptr ? text : "";
  for (char& c : what) {
    if (c == '\n') c = ' ';
  }
  while (!what.empty() && what.back() == ' ')
    what.pop_back();
  problems.push_back({line, std::move(what)});
}

void GettextProblems::Error(int severity, po_message_t /*message*/, const char* file,
                            std::size_t line, std::size_t /*column*/, int /*multiline*/,
                            const char* text) {
  GettextProblems* self = Current;
  // Without a file, the line means nothing; (size_t)-1 is none either.
  const std::size_t known = file != nullptr && line != static_cast<std::size_t>(-1) ? line : 0;
  if (self != nullptr) self->Keep(severity, known, text);
  if (severity != PO_SEVERITY_FATAL_ERROR) return;
  if (self != nullptr && self->reading_) std::longjmp(self->fatal_, 1);
  // Nothing to go back to, and returning is not allowed.
  std::abort();
}

void GettextProblems::Error2(int severity, po_message_t message1, const char* file1,
                             std::size_t line1, std::size_t column1, int multiline1,
                             const char* text1, po_message_t /*message2*/, const char* /*file2*/,
                             std::size_t /*line2*/, std::size_t /*column2*/, int /*multiline2*/,
                             const char* /*text2*/) {
  // The second half says where the first definition was, which the first
  // half's line already leads to.
  Error(severity, message1, file1, line1, column1, multiline1, text1);
}
