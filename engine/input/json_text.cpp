#include "engine/input/json_text.hpp"

#include <fmt/format.h>

#include <string>

namespace benthorix::engine::input {
namespace {

// Builds the tree in the one walk of the text, and notes the first failure and its byte offset
// (nesting deeper than kMaxJsonDepth stops the walk too).
class TreeBuilder {
 public:
  using Json = nlohmann::json;
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit TreeBuilder(Json& tree) : tree_(tree, /*allow_exceptions=*/false) {}

  bool null() { return tree_.null(); }
  bool boolean(bool value) { return tree_.boolean(value); }
  bool number_integer(number_integer_t value) { return tree_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return tree_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) { return tree_.number_float(value, text); }
  bool string(string_t& value) { return tree_.string(value); }
  bool binary(binary_t& value) { return tree_.binary(value); }
  bool start_object(std::size_t length) { return enter() && tree_.start_object(length); }
  bool key(string_t& name) { return tree_.key(name); }
  bool end_object() {
    --depth_;
    return tree_.end_object();
  }
  bool start_array(std::size_t length) { return enter() && tree_.start_array(length); }
  bool end_array() {
    --depth_;
    return tree_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
    position_ = position;
    what_ = ex.id == 406 ? "number out of range" : "invalid JSON";
    failed_ = true;
    return tree_.parse_error(position, token, ex);
  }

  // Set once the walk stopped on a failure.
  bool failed() const { return failed_ || tree_.is_errored(); }
  bool too_deep() const { return too_deep_; }
  std::size_t position() const { return position_; }
  const char* what() const { return what_; }

 private:
  bool enter() {
    if (++depth_ > kMaxJsonDepth) {
      too_deep_ = true;
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> tree_;
  std::size_t depth_ = 0;
  std::size_t position_ = 0;
  const char* what_ = "invalid JSON";
  bool failed_ = false;
  bool too_deep_ = false;
};

std::unexpected<ReadError> syntax_error(std::string_view text, std::string_view what, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 0;
  const std::size_t end = std::min(offset, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return std::unexpected(ReadError{ReadErrorKind::Syntax, fmt::format("{} at line {} column {}", what, line, column)});
}

}  // namespace

ReadResult<nlohmann::json> parse_json_text(std::string_view text) {
  nlohmann::json tree;
  TreeBuilder builder(tree);
  const bool ok = nlohmann::json::sax_parse(text, &builder);
  if (!ok || builder.failed() || builder.too_deep()) {
    if (builder.too_deep()) {
      // The offset of the bracket that went one level too deep is not reported by the walk; find it.
      std::size_t depth = 0;
      bool in_string = false;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
          if (c == '\\') {
            ++i;
          } else if (c == '"') {
            in_string = false;
          }
        } else if (c == '"') {
          in_string = true;
        } else if (c == '[' || c == '{') {
          if (++depth > kMaxJsonDepth) return syntax_error(text, "nesting too deep", i + 1);
        } else if (c == ']' || c == '}') {
          --depth;
        }
      }
      return syntax_error(text, "nesting too deep", text.size());
    }
    const std::size_t position = builder.position();
    // The walk counts one character past the end when the text runs out.
    if (position > text.size()) return syntax_error(text, "unexpected end of input", text.size());
    return syntax_error(text, builder.what(), position);
  }
  return tree;
}

}  // namespace benthorix::engine::input
