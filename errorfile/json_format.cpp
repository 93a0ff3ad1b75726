/*
 * Turns a JSON array of records into rows for a sink, and messages back into such an array.
 * Reading streams: the parser pulls bytes from the InputSource through SourceIterator and calls
 * RowBuilder at each token. The builder holds one row at a time and hands it over, or a problem in
 * its place, when the element closes, so rows ahead of a syntax error have reached the sink before
 * the error does. Writing needs a fresh JsonWriter for each array: Begin, Add for each message,
 * then End.
 */
#include "errorfile/json_format.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <optional>
#include <string>

namespace {

using nlohmann::json;

// The source as the parser reads it: one byte at a time, forward only, so
// that the source's line is where the parser is.
class SourceIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  SourceIterator() = default;
  explicit SourceIterator(InputSource& source) : source_(&source) {}
  char operator*() const { return static_cast<char>(source_->Peek()); }
  SourceIterator& operator++() {
    source_->Get();
    return *this;
  }
  SourceIterator operator++(int) {
    SourceIterator before = *this;
    ++*this;
    return before;
  }
  // Tells only whether both are at the end or both are not, which is enough for the parser's test
  // against the default-constructed end iterator.
  bool operator==(const SourceIterator& other) const { return AtEnd() == other.AtEnd(); }

 private:
  bool AtEnd() const { return source_ == nullptr || source_->AtEnd(); }
  InputSource* source_ = nullptr;
};

// Builds one row per element of the top-level array as the parser goes,
// named by the line of the element's first character.
class RowBuilder : public nlohmann::json_sax<json> {
 public:
  RowBuilder(InputSource& in, RowSink& sink) : in_(in), sink_(sink) {}

  bool null() override { return Scalar("null"); }
  bool boolean(bool) override { return Scalar("boolean"); }
  bool number_integer(number_integer_t value) override { return Number(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Number(std::to_string(value)); }
  bool number_float(number_float_t, const string_t&) override { return Scalar("float"); }
  bool binary(binary_t&) override { return Scalar("binary"); }
  // A quoted number such as "12" is taken as it stands, with no check here that it is one. When a
  // field comes twice, the later string replaces the earlier.
  bool string(string_t& value) override {
    if (depth_ != 2) return Scalar("string");
    if (key_ == "number") {
      row_.Number = std::move(value);
    } else if (key_ == "name") {
      row_.Name = std::move(value);
    } else if (key_ == "text") {
      row_.Text = std::move(value);
    }
    return true;
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t& key) override {
    // Keys nested deeper are passed over, so key_ goes on naming the record's own field.
    if (depth_ != 2) return true;
    key_ = std::move(key);
    if (key_ == "number") {
      hasNumber_ = true;
    } else if (key_ != "name" && key_ != "text") {
      Refuse("unknown field " + key_);
    }
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // After the library's own place ("... at line 1, column 4: "), the why.
    const std::string what = error.what();
    const std::size_t why = what.find(": ");
    sink_.Problem(
        {in_.TokenLine(), "malformed JSON" + (why == std::string::npos ? "" : what.substr(why))});
    return false;
  }

 private:
  bool Open(bool object) {
    if (depth_ == 0 && object) {
      sink_.Problem({0, "JSON input must be an array of objects"});
      return false;
    }
    if (depth_ == 1) {
      row_ = InputRow{in_.TokenLine(), "", "", "", elements_++};
      problem_.clear();
      hasNumber_ = false;
      // The inner values are still visited at depth 2 and may land in row_ under an old key_; the
      // problem set here keeps that row from the sink.
      if (!object) Refuse("not an object");
    } else if (depth_ == 2) {
      ValueProblem();
    }
    ++depth_;
    return true;
  }
  // For {"number": 1, "text": ["a"]} the inner array opens at depth 2 and refuses the text, its
  // end brings depth_ from 3 back to 2, and the object's end brings it to 1, where the problem is
  // sent.
  bool Close() {
    --depth_;
    if (depth_ != 1) return true;
    if (problem_.empty() && !hasNumber_) problem_ = "no number";
    if (problem_.empty()) {
      sink_.Row(std::move(row_));
    } else {
      sink_.Problem({row_.Line, std::move(problem_), row_.Element});
    }
    return true;
  }
  // A value other than a string, or an element other than an object.
  bool Scalar(const char*) {
    if (depth_ == 0) {
      sink_.Problem({0, "JSON input must be an array of objects"});
      return false;
    }
    if (depth_ == 1) {
      // Refused elements use up an index too: in [5, {"number": 1}] the problem is element 0 and
      // the row element 1.
      sink_.Problem({in_.TokenLine(), "not an object", elements_++});
    } else if (depth_ == 2) {
      ValueProblem();
    }
    return true;
  }
  // Integers arrive here as digits with no range check, so 40000 passes. 1.5, or an integer too
  // large for 64 bits, comes as a float instead and is refused as not an integer.
  bool Number(std::string text) {
    if (depth_ == 2 && key_ == "number") {
      row_.Number = std::move(text);
      return true;
    }
    return Scalar("number");
  }
  void ValueProblem() {
    if (key_ == "number") {
      Refuse("number is not an integer");
    } else if (key_ == "name" || key_ == "text") {
      Refuse(key_ + " is not a string");
    }
  }
  void Refuse(std::string problem) {
    // The first problem of an element wins; later ones are dropped, so each element gives one row
    // or one problem.
    if (problem_.empty()) problem_ = std::move(problem);
  }

  InputSource& in_;
  RowSink& sink_;
  // 0 outside the array, 1 between its elements, 2 inside an element, 3 and more inside a field's
  // value.
  int depth_ = 0;
  std::size_t elements_ = 0;  // of the array, so far
  InputRow row_;
  std::string key_;
  std::string problem_;
  bool hasNumber_ = false;
};

}  // namespace

void JsonWriter::Begin(std::string& out) {
  out += '[';
}

void JsonWriter::Add(std::string& out, const Message& m) {
  // The ordered type keeps number, name, text in this order; plain json would sort the keys.
  const nlohmann::ordered_json object = {{"number", m.Number}, {"name", m.Name}, {"text", m.Text}};
  out += first_ ? "\n  " : ",\n  ";
  first_ = false;
  // One line per record, with characters beyond ASCII left as they are. Strict makes dump throw on
  // bytes that are not UTF-8, so the message must already be converted.
  out += object.dump(-1, ' ', false, json::error_handler_t::strict);
}

void JsonWriter::End(std::string& out) {
  // Without any Add the array comes out as [] on one line.
  out += first_ ? "]\n" : "\n]\n";
}

void WriteJson(std::ostream& out, const std::vector<Message>& messages) {
  JsonWriter writer;
  std::string text;
  writer.Begin(text);
  for (const Message& m : messages)
    writer.Add(text, m);
  writer.End(text);
  out << text;
}

void ReadJson(InputSource& in, RowSink& sink) {
  if (std::optional<std::string> problem = in.TakeByteOrderMark()) {
    sink.Problem({0, std::move(*problem)});
    return;
  }
  RowBuilder builder(in, sink);
  // The result can be dropped: whatever stops the parse has been reported to the sink by the
  // builder.
  json::sax_parse(SourceIterator(in), SourceIterator(), &builder);
}

InputRows ReadJson(std::string_view text) {
  InputSource in(text);
  CollectedRows rows;
  ReadJson(in, rows);
  return std::move(rows.rows);
}
