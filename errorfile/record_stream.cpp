/*
 * Pulls a file's records one by one as UTF-8 messages; failed_ tells an error from the end.
 */
#include "errorfile/record_stream.h"

#include "errorfile/record_rules.h"

std::optional<Message> RecordStream::Next() {
  if (done_) return std::nullopt;
  const bool read = started_ ? file_.Next() : file_.First();
  started_ = true;
  if (read) return MessageOf(file_.Current());
  done_ = true;
  failed_ = !file_.AtEnd();
  return std::nullopt;
}
