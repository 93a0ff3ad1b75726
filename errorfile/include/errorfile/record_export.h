// The records of an error-message file written out in one of the formats:
// the one loop errfile export and the editor's Records > Export both run,
// so that both write the same bytes and refuse the same records.
#pragma once

#include <string>
#include <vector>

#include "errorfile/formats.h"
#include "errorfile/message.h"
#include "errorfile/output.h"

// Where an export writes one of its files: a file under a temporary name,
// renamed into place by Finish, or standard output, where what is written
// is held back to the end when a record may yet be refused.
class ExportOutput {
 public:
  // report hears the first failure, as Output's does.
  ExportOutput(const std::string& path, Output::Report report, bool holdBack);

  // Makes the temporary file; false, reported, when it cannot be made.
  bool Open() { return out_.Open(); }
  // What the writer adds to next; Pass writes it unless it is held back.
  std::string& Piece() { return piece_; }
  void Pass();
  bool Failed() const { return out_.Failed(); }
  bool ToTerminal() const { return out_.ToTerminal(); }
  // Writes what is held and puts the file in place; false, reported, when
  // any write failed.
  bool Finish();

 private:
  Output out_;
  bool holdBack_;
  std::string piece_;
};

// Writes the messages records gives, until it gives none, in format with
// settings, into out and, for a format of two files, into companion (null
// for one of one file). A message the format cannot hold (RecordProblem)
// is refused: from then on nothing more is written, but every other one
// refused is still named. The writers end only when every message went in.
// Stops at the first write that fails (out or companion then Failed, having
// reported it). Answers the refusals, empty when there were none. Finishing
// the outputs is the caller's, once it knows every record was read.
std::vector<std::string> WriteExport(const Format& format, const WriterSettings& settings,
                                     const MessageSource& records, ExportOutput& out,
                                     ExportOutput* companion);
