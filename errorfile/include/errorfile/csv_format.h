// CSV as RFC 4180 has it: a header row number,name,text, CRLF line ends,
// fields quoted where they must be, UTF-8. Every byte of a field is kept,
// blanks at its ends too. The separator may be another than the comma: a
// semicolon, as spreadsheets in many languages write, or a tab.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "errorfile/input_source.h"
#include "errorfile/message.h"

class CsvWriter : public MessageWriter {
 public:
  // visible: control characters escaped, for a terminal; else every byte
  // as it is, a field with a control byte quoted.
  explicit CsvWriter(bool visible = false, char separator = ',')
      : visible_(visible), separator_(separator) {}
  void Begin(std::string& out) override;
  void Add(std::string& out, const Message& message) override;
  void End(std::string& /*out*/) override {}

 private:
  bool visible_;
  char separator_;
};

void WriteCsv(std::ostream& out, const std::vector<Message>& messages);

// Reads the rows of a CSV text; the header names the columns, in any order.
// A UTF-8 byte-order mark is passed over. separator 0: the header's, the
// first of comma, semicolon and tab that parts it into the column names.
// Problems (another encoding, malformed quoting, a row of the wrong width, a
// missing column) are named with the line on which they start. Reading stops
// at malformed quoting, another encoding or a bad header.
void ReadCsv(InputSource& in, RowSink& sink, char separator = 0);
InputRows ReadCsv(std::string_view text);
