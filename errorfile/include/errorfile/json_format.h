// JSON: an array of {"number": n, "name": "...", "text": "..."}, one object
// per line when written, UTF-8.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "errorfile/input_source.h"
#include "errorfile/message.h"

class JsonWriter : public MessageWriter {
 public:
  void Begin(std::string& out) override;
  void Add(std::string& out, const Message& message) override;
  void End(std::string& out) override;

 private:
  bool first_ = true;
};

void WriteJson(std::ostream& out, const std::vector<Message>& messages);

// Reads the objects of a JSON array as they come; each is named by the line
// on which it starts and by its index. The number stays text here: the
// rules judge it later. A UTF-8 byte-order mark is passed over, a UTF-16 or
// UTF-32 input refused by its name.
void ReadJson(InputSource& in, RowSink& sink);
InputRows ReadJson(std::string_view text);
