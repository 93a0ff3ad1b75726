#include "errorfile/record_export.h"

#include <string>

#include "errorfile/error_file.h"
#include "errorfile/message.h"
#include "errorfile/output.h"
#include "errorfile/record_rules.h"

std::int16_t ExportRecords(ErrorFile& file, MessageWriter& writer, Output& out) {
  std::string piece;
  writer.Begin(piece);
  // Each record is written as it is read: the whole export is never held.
  const std::int16_t read = file.ForEachRecord([&](const ErrorRecord& record) {
    writer.Add(piece, MessageOf(record));
    out.Write(piece);
    piece.clear();
    return !out.Failed();
  });
  if (read != BTR_SUCCESS || out.Failed()) return read;
  writer.End(piece);
  out.Write(piece);
  return read;
}
