/*
 * Turns messages into JSON text and JSON text back into unchecked rows. Reading parses the whole
 * input first, then scans the same text again for the offset at which each top-level element
 * starts, since the parsed document has lost them. The two are matched by index, so a row or a
 * problem carries the line of its element. An element yields either one row or one problem, and
 * the rest are still read.
 */
#include "tool/json_format.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

using nlohmann::json;

// Byte offsets of the top-level elements of a JSON array, so problems can
// name the line an element starts on; the library keeps no positions.
std::vector<std::size_t> ElementOffsets(std::string_view text) {
  // Relies on text that has already parsed as an array. In [1, {"a":[2]}] the offsets are 1 and 4:
  // the inner 2 is at depth 3 and passed over.
  std::vector<std::size_t> offsets;
  int depth = 0;
  bool inString = false;
  bool expectElement = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // Tested before the depth changes, so an element's own opening bracket is recorded; the ] test
    // keeps an empty array at no offsets.
    if (depth == 1 && expectElement && c != ']') {
      offsets.push_back(i);
      expectElement = false;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth == 1) expectElement = true;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 1) {
      expectElement = true;
    }
  }
  return offsets;
}

std::size_t LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    line += text[i] == '\n' ? 1u : 0u;
  return line;
}

// The number as text, whatever JSON type it came in, so one set of rules
// judges CSV and JSON alike.
bool NumberText(const json& value, std::string& out) {
  // 70000 passes as text, its range unjudged here; 7.0 is a float to the library and is refused.
  if (value.is_number_integer()) {
    out = value.dump();
    return true;
  }
  if (value.is_string()) {
    out = value.get<std::string>();
    return true;
  }
  return false;
}

}  // namespace

void WriteJson(std::ostream& out, const std::vector<Message>& messages) {
  out << "[";
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // The ordered type keeps number, name, text in this order, where plain json would sort the
    // keys.
    const nlohmann::ordered_json object = {
        {"number", messages[i].Number}, {"name", messages[i].Name}, {"text", messages[i].Text}};
    out << (i == 0 ? "\n  " : ",\n  ")
        << object.dump(-1, ' ', false, json::error_handler_t::strict);
  }
  out << (messages.empty() ? "]\n" : "\n]\n");
}

InputRows ReadJson(std::string_view text) {
  InputRows result;
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) {
    result.Problems.push_back({0, "malformed JSON"});
    return result;
  }
  if (!document.is_array()) {
    result.Problems.push_back({0, "JSON input must be an array of objects"});
    return result;
  }
  const std::vector<std::size_t> offsets = ElementOffsets(text);
  for (std::size_t i = 0; i < document.size(); ++i) {
    const std::size_t line = i < offsets.size() ? LineOf(text, offsets[i]) : 0;
    const json& element = document[i];
    if (!element.is_object()) {
      result.Problems.push_back({line, "not an object"});
      continue;
    }
    InputRow row;
    row.Line = line;
    // A later problem replaces an earlier one, so an element is reported once, with the last
    // found.
    std::string problem;
    for (const auto& [key, value] : element.items()) {
      if (key == "number") {
        if (!NumberText(value, row.Number)) problem = "number is not an integer";
      } else if (key == "name" || key == "text") {
        if (!value.is_string()) {
          problem = key + " is not a string";
          continue;
        }
        (key == "name" ? row.Name : row.Text) = value.get<std::string>();
      } else {
        problem = "unknown field " + key;
      }
    }
    // Only the number is required: a missing name or text stays empty.
    if (problem.empty() && !element.contains("number")) problem = "no number";
    if (!problem.empty()) {
      result.Problems.push_back({line, problem});
      continue;
    }
    result.Rows.push_back(std::move(row));
  }
  return result;
}
