// libgettextpo's catalogues and iterators as owned objects, and what it
// reports while it reads or checks, collected instead of printed. Its
// handler carries no pointer of ours, so the collection in use is the one
// made last on this thread.
#pragma once

#include <gettext-po.h>

#include <csetjmp>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// po_file_free frees every string of a message but its context: the
// deleter gives the contexts back first.
struct CatalogueFree {
  void operator()(po_file_t file) const;
};
using Catalogue = std::unique_ptr<struct po_file, CatalogueFree>;
struct IteratorFree {
  void operator()(po_message_iterator_t iterator) const { po_message_iterator_free(iterator); }
};
using MessageIterator = std::unique_ptr<struct po_message_iterator, IteratorFree>;

struct GettextProblem {
  std::size_t Line = 0;  // 0: none known
  std::string What;      // on one line
};

class GettextProblems {
 public:
  GettextProblems();
  ~GettextProblems();
  GettextProblems(const GettextProblems&) = delete;
  GettextProblems& operator=(const GettextProblems&) = delete;

  // The handler to give libgettextpo's calls; warnings are dropped, errors
  // kept.
  static const po_xerror_handler* Handler();

  // po_file_read, which must not come back from a fatal error: the handler
  // jumps back here then, and the answer is null. The frames skipped are
  // libgettextpo's own, plain C.
  po_file_t Read(const char* path);

  std::vector<GettextProblem> problems;

 private:
  static void Error(int severity, po_message_t message, const char* file, std::size_t line,
                    std::size_t column, int multiline, const char* text);
  static void Error2(int severity, po_message_t message1, const char* file1, std::size_t line1,
                     std::size_t column1, int multiline1, const char* text1, po_message_t message2,
                     const char* file2, std::size_t line2, std::size_t column2, int multiline2,
                     const char* text2);
  void Keep(int severity, std::size_t line, const char* text);

  GettextProblems* outer_;
  std::jmp_buf fatal_{};
  bool reading_ = false;
};
