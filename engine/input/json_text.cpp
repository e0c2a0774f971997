#include "engine/input/json_text.hpp"

#include <fmt/format.h>

#include <string>

namespace benthorix::engine::input {
namespace {

// Walks the text once without building anything: finds the first failure and its byte offset.
class Checker : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    position_ = position;
    what_ = ex.id == 406 ? "number out of range" : "invalid JSON";
    failed_ = true;
    return false;
  }

  // Set once the walk stopped on a failure.
  bool failed() const { return failed_; }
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
  bool leave() {
    --depth_;
    return true;
  }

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
  Checker checker;
  const bool ok = nlohmann::json::sax_parse(text, &checker);
  if (!ok || checker.failed() || checker.too_deep()) {
    if (checker.too_deep()) {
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
    const std::size_t position = checker.position();
    // The walk counts one character past the end when the text runs out.
    if (position > text.size()) return syntax_error(text, "unexpected end of input", text.size());
    return syntax_error(text, checker.what(), position);
  }
  auto tree = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (tree.is_discarded()) return syntax_error(text, "invalid JSON", text.size());
  return tree;
}

}  // namespace benthorix::engine::input
