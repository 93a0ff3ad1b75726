// A C header of named constants, one per record, built from the names. The
// texts go into comments with everything that could end a comment, splice a
// line or hold a control character escaped, so that no record can change
// the program that includes the header.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "errorfile/message.h"

class CHeaderWriter : public MessageWriter {
 public:
  // guardSource names the header guard (the output or the file's base
  // name); renamed hears one line for each name that had to be changed to
  // make a valid, unique identifier, e.g. "2: \"Bad name!\" -> Bad_name_".
  CHeaderWriter(const std::string& guardSource, std::function<void(const std::string&)> renamed);
  void Begin(std::string& out) override;
  void Add(std::string& out, const Message& message) override;
  void End(std::string& out) override;

 private:
  std::string guard_;
  std::function<void(const std::string&)> renamed_;
  std::set<std::string> used_;
};

struct CHeader {
  std::string Text;
  std::vector<std::string> Renamed;
};

CHeader MakeCHeader(const std::vector<Message>& messages, const std::string& guardSource);

// The identifier a name becomes before collisions are resolved.
std::string IdentifierFor(const std::string& name, int number);

// A text as it stands in a comment of the header.
std::string CommentText(const std::string& text);
