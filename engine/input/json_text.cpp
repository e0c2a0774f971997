#include "engine/input/json_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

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
  bool start_object(std::size_t length) {
    if (!enter()) return false;
    keys_.emplace_back();
    return tree_.start_object(length);
  }
  bool key(string_t& name) {
    if (!keys_.back().insert(name).second) {
      duplicate_ = name;
      return false;
    }
    return tree_.key(name);
  }
  bool end_object() {
    --depth_;
    keys_.pop_back();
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
  // The key an object held twice, when that stopped the walk.
  const std::optional<std::string>& duplicate() const { return duplicate_; }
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
  std::vector<std::unordered_set<std::string>> keys_;  // of each open object
  std::optional<std::string> duplicate_;
  std::size_t depth_ = 0;
  std::size_t position_ = 0;
  const char* what_ = "invalid JSON";
  bool failed_ = false;
  bool too_deep_ = false;
};

// Reads the plain JSON that callers send, straight into the tree: strings of printable ASCII
// without escapes, integers of up to 18 digits, finite doubles, nesting within kMaxJsonDepth.
// It gives up on anything else, and the full parser then reads the text again, so that every
// other text, every refusal and its message come from that one parser; a key repeated in an
// object it refuses itself. What it does read comes out as the full parser's tree: the same
// number kinds and values.
class PlainReader {
 public:
  using Json = nlohmann::json;

  explicit PlainReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  bool read(Json& tree) {
    skip_space();
    if (!value(tree, 0)) return false;
    skip_space();
    return at_ == end_;
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void skip_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  bool take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  bool value(Json& out, std::size_t depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string_view text;
        if (!string(text)) return false;
        out = text;
        return true;
      }
      case 't':
        return literal("true", out, true);
      case 'f':
        return literal("false", out, false);
      case 'n':
        return literal("null", out, nullptr);
      default:
        return number(out);
    }
  }

  bool object(Json& out, std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    ++at_;
    out = Json::value_t::object;
    auto& members = *out.get_ptr<Json::object_t*>();
    skip_space();
    if (take('}')) return true;
    while (true) {
      std::string_view key;
      if (!string(key)) return false;
      skip_space();
      if (!take(':')) return false;
      skip_space();
      auto [slot, is_new] = members.try_emplace(Json::string_t(key));
      if (!is_new) {
        duplicate_ = std::string(key);
        return false;
      }
      if (!value(slot->second, depth)) return false;
      skip_space();
      if (take('}')) return true;
      if (!take(',')) return false;
      skip_space();
    }
  }

  bool array(Json& out, std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    ++at_;
    out = Json::value_t::array;
    auto& elements = *out.get_ptr<Json::array_t*>();
    skip_space();
    if (take(']')) return true;
    while (true) {
      if (!value(elements.emplace_back(), depth)) return false;
      skip_space();
      if (take(']')) return true;
      if (!take(',')) return false;
      skip_space();
    }
  }

  bool string(std::string_view& text) {
    if (!take('"')) return false;
    const char* start = at_;
    while (at_ != end_) {
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        text = std::string_view(start, static_cast<std::size_t>(at_ - start));
        ++at_;
        return true;
      }
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++at_;
    }
    return false;
  }

  template <class T>
  bool literal(std::string_view word, Json& out, T result) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    out = result;
    return true;
  }

  bool number(Json& out) {
    const char* start = at_;
    const bool negative = take('-');
    const char* digits = at_;
    if (at_ == end_ || !is_digit(*at_)) return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      digit_run();
    }
    const auto integer_digits = static_cast<std::size_t>(at_ - digits);
    bool whole = true;
    if (take('.')) {
      whole = false;
      if (!digit_run()) return false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      whole = false;
      ++at_;
      if (!take('+')) take('-');
      if (!digit_run()) return false;
    }
    if (whole) {
      // Longer integers may leave the 64-bit range, where the full parser turns them into doubles.
      if (integer_digits > 18) return false;
      std::uint64_t magnitude = 0;
      for (const char* c = digits; c != at_; ++c) magnitude = magnitude * 10 + static_cast<std::uint64_t>(*c - '0');
      if (negative) {
        out = -static_cast<std::int64_t>(magnitude);
      } else {
        out = magnitude;
      }
      return true;
    }
    // Correctly rounded, as the full parser's conversion; a value out of range is left to it.
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(start, at_, parsed);
    if (error != std::errc() || end != at_ || !std::isfinite(parsed)) return false;
    out = parsed;
    return true;
  }

  bool digit_run() {
    if (at_ == end_ || !is_digit(*at_)) return false;
    while (at_ != end_ && is_digit(*at_)) ++at_;
    return true;
  }


 public:
  // The key an object held twice, when that stopped the read.
  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  const char* at_;
  const char* end_;
  std::optional<std::string> duplicate_;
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
  PlainReader plain(text);
  if (plain.read(tree)) return tree;
  if (plain.duplicate()) return duplicate_field(*plain.duplicate());
  tree = nullptr;
  TreeBuilder builder(tree);
  const bool ok = nlohmann::json::sax_parse(text, &builder);
  if (builder.duplicate()) return duplicate_field(*builder.duplicate());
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
