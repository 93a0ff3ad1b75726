// The source that gencat (glibc's, or any POSIX one) compiles into a
// message catalogue for catopen and catgets: one set, number 1, and one
// message a record, its number (plus the offset) the message number, its
// text in quotes with backslashes, quotes, line ends and other control
// characters escaped; the name in a comment line before it. The text is
// UTF-8 as it is: glibc's gencat takes it in a UTF-8 locale (LC_ALL=C.UTF-8)
// and refuses it in the C locale, and an escape cannot stand for a byte
// above 0x7F. gencat takes message numbers from 1 (the format's row says
// so, and the export refuses the others).
#pragma once

#include <cstdint>
#include <string>

#include "errorfile/message.h"

class MsgWriter : public MessageWriter {
 public:
  explicit MsgWriter(std::int64_t offset) : offset_(offset) {}
  void Begin(std::string& out) override;
  void Add(std::string& out, const Message& message) override;
  void End(std::string& out) override;

 private:
  std::int64_t offset_;
};
