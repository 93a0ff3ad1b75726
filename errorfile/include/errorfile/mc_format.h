// The source of the Windows message compiler (Microsoft's mc, binutils'
// windmc): one message a record in English, MessageId its number (plus the
// offset), SymbolicName its name as C takes it (CNames, as in a C header),
// the text on one line ended by a line holding a period. Insert sequences
// cannot start in a text: every % is written %%, a line break %n (CR LF,
// as FormatMessage gives it back) or %r for a lone CR, and a text that is
// a period alone %.
// The source is UTF-8: windmc -C 65001 reads it. Message ids are 16 bits,
// 0 to 65535 (the format's row says so, and the export refuses the others).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "errorfile/c_header.h"
#include "errorfile/message.h"

class McWriter : public MessageWriter {
 public:
  // visible: control characters escaped, for a terminal.
  McWriter(std::string prefix, std::int64_t offset, bool visible,
           std::function<void(const std::string&)> renamed);
  void Begin(std::string& out) override;
  void Add(std::string& out, const Message& message) override;
  void End(std::string& out) override;

 private:
  std::int64_t offset_;
  bool visible_;
  CNames names_;
};
