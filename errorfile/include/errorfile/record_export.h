// The records of an error-message file written out in one of the formats:
// the one loop errfile export and the editor's Records > Export both run,
// so that both write the same bytes.
#pragma once

#include <cstdint>

class ErrorFile;
class MessageWriter;
class Output;

// Writes every record of file (open) in number order, read under one
// snapshot, through writer into out, from writer's beginning to its end.
// Stops at the first write that fails (out.Failed() tells, and out has
// reported it). Answers BTR_SUCCESS when every record was read, else the
// status of the read that failed, reported by then through the file's
// handler. out is left for the caller to Finish.
std::int16_t ExportRecords(ErrorFile& file, MessageWriter& writer, Output& out);
