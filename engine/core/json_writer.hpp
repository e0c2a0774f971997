#pragma once

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <concepts>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/number_format.hpp"

namespace benthorix::engine::core {

// Appends `text` as a JSON string: `"` and `\` escaped, \b \t \n \f \r in their short forms, other
// control characters as \u00xx; valid UTF-8 passes through unchanged, each invalid sequence
// becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// The name of a member in a record's member list, checked at compile time to need no escapes,
// so that the text is written as it is.
class MemberName {
 public:
  template <std::size_t N>
  consteval MemberName(const char (&name)[N]) : text_(name, N - 1) {
    for (const char c : text_) {
      if (!(c >= 0x20 && c < 0x7f && c != '"' && c != '\\')) throw "a member name needs no escapes";
    }
  }
  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

namespace detail {
// Nonzero when a byte of `word` is a control character, a quote, a backslash or not ASCII. Each term
// is the classic test for a byte below a bound (or zero after the xor), exact as to whether one exists.
constexpr std::uint64_t unplain_bytes(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  const std::uint64_t quote = word ^ (ones * '"');
  const std::uint64_t backslash = word ^ (ones * '\\');
  return (word | ((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)) &
         high;
}
// Copies the n bytes at `from` to `to` (sizeof(Word) <= n <= 2 * sizeof(Word)) as two words that
// overlap in the middle.
template <class Word>
void copy_ends(char* to, const char* from, std::size_t n) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}
// Copies the n bytes at `from` to `to` as a few overlapping word moves when n is small, as the
// labels and names of an answer are, instead of a library call for each.
inline void copy_text(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    copy_ends<std::uint64_t>(to, from, n);
  } else if (n >= 4) {
    copy_ends<std::uint32_t>(to, from, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}
}  // namespace detail

// Compact JSON text appended straight into one buffer. The writer places the commas itself: a
// value or key after a value gets one, a value after a key or an opening bracket does not.
// Doubles go through format_number; a non-finite double is null.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(std::size_t expected_bytes = 0) { grow(expected_bytes); }
  // The cursor points into the buffer, which a copy would not share.
  JsonTextWriter(const JsonTextWriter&) = delete;
  JsonTextWriter& operator=(const JsonTextWriter&) = delete;

  void begin_object() { punctuate('{'); }
  void end_object() { close('}'); }
  void begin_array() { punctuate('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);
  // A member's key and the bracket that opens its value, in one step.
  void member_open(MemberName name, char bracket) {
    append(name.text().size() + 4, false, [&](char* at) {
      at = write_member_name(at, name.text());
      *at++ = bracket;
      return at;
    });
  }
  // A member and its value in one step: one room check and one comma instead of two. Inline,
  // so that the name's length is a constant and its copy a few moves.
  void member(MemberName name, double value) {
    const std::string_view key = name.text();
    append(key.size() + 3 + kNumberTextMax, true, [&](char* at) {
      at = write_member_name(at, key);
      if (!std::isfinite(value)) {
        std::memcpy(at, "null", 4);
        return at + 4;
      }
      return numbers_.write(at, value);
    });
  }
  void member(MemberName name, std::string_view text) {
    if (!is_plain_text(text)) {
      member_escaped(name.text(), text);
      return;
    }
    const std::string_view key = name.text();
    append(key.size() + 5 + text.size(), true, [&](char* at) {
      at = write_member_name(at, key);
      *at++ = '"';
      detail::copy_text(at, text.data(), text.size());
      at += text.size();
      *at++ = '"';
      return at;
    });
  }
  // A member whose value is true, false or null.
  void member_literal(MemberName name, std::string_view literal) {
    const std::string_view key = name.text();
    append(key.size() + 3 + 5, true, [&](char* at) {
      at = write_member_name(at, key);
      std::memcpy(at, literal.data(), literal.size());
      return at + literal.size();
    });
  }
  void member_integer(MemberName name, std::uint64_t value);
  void member_integer(MemberName name, std::int64_t value);
  void string(std::string_view text);
  void number(double value);
  void number(std::uint64_t value);
  void number(std::int64_t value);
  void boolean(bool flag) { literal(flag ? std::string_view("true") : std::string_view("false")); }
  void null() { literal("null"); }
  // A whole tree, its object keys in the tree's order.
  void value(const nlohmann::json& tree);
  void value(const nlohmann::ordered_json& tree);

  std::string_view text() const { return {buffer_.data(), used()}; }
  std::string take() {
    buffer_.resize(used());
    std::string text = std::move(buffer_);
    buffer_ = std::string();
    at_ = limit_ = buffer_.data();
    after_value_ = false;
    return text;
  }

 private:
  // True when no byte of `text` needs an escape or a UTF-8 check: printable ASCII but `"` and `\`.
  // Eight bytes at a time; a short text is read as overlapping words.
  static bool is_plain_text(std::string_view text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    const auto load8 = [](const char* at) {
      std::uint64_t word;
      std::memcpy(&word, at, 8);
      return word;
    };
    const auto load4 = [](const char* at) {
      std::uint32_t word;
      std::memcpy(&word, at, 4);
      return static_cast<std::uint64_t>(word);
    };
    if (size >= 8) {
      std::uint64_t unplain = 0;
      std::size_t i = 0;
      for (; i + 8 <= size; i += 8) unplain |= detail::unplain_bytes(load8(data + i));
      if (i < size) unplain |= detail::unplain_bytes(load8(data + size - 8));
      return unplain == 0;
    }
    if (size >= 4) return detail::unplain_bytes(load4(data) | (load4(data + size - 4) << 32)) == 0;
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(data[i]);
      if (!(byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\')) return false;
    }
    return true;
  }
  std::size_t used() const { return static_cast<std::size_t>(at_ - buffer_.data()); }
  // Makes the buffer's room past the text at least `bytes`.
  void grow(std::size_t bytes);
  // Room for `bytes` more (the comma included), then `write(at)` lays them out and returns the end.
  // `value` tells whether what is written ends a value, after which the next item takes a comma.
  template <class Write>
  void append(std::size_t bytes, bool value, Write&& write) {
    if (static_cast<std::size_t>(limit_ - at_) < bytes + 1) grow(bytes + 1);
    char* at = at_;
    // The comma is always stored and kept only when due: `write` overwrites it otherwise.
    *at = ',';
    at += after_value_ ? 1 : 0;
    at_ = write(at);
    after_value_ = value;
  }
  void close(char bracket) {
    if (limit_ == at_) grow(1);
    *at_++ = bracket;
    after_value_ = true;
  }
  void punctuate(char bracket) {
    append(1, false, [&](char* at) {
      *at++ = bracket;
      return at;
    });
  }
  void literal(std::string_view text) {
    append(text.size(), true, [&](char* at) {
      detail::copy_text(at, text.data(), text.size());
      return at + text.size();
    });
  }
  void member_escaped(std::string_view key, std::string_view text);
  static char* write_member_name(char* at, std::string_view text) {
    *at++ = '"';
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '"';
    *at++ = ':';
    return at;
  }

  // The buffer's whole size is room to write in; the text is its bytes before at_.
  std::string buffer_;
  char* at_ = buffer_.data();
  char* limit_ = buffer_.data();
  bool after_value_ = false;
  NumberTextCache numbers_;
};

namespace detail {
template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
}  // namespace detail

// A record's member list, written once as a template over its sink, serves both forms of the
// record: JsonTreeFields sets the members on a tree object, JsonTextFields appends them to the
// text in call order. A list meant for key-sorted output therefore names its members in byte
// order. Values: bool, numbers, texts, and std::optional of those (null when empty).
// target() is what a record's own writer overloads take: the tree object, or the text sink.
class JsonTreeFields {
 public:
  explicit JsonTreeFields(nlohmann::json& object) : object_(object) {}

  nlohmann::json& target() { return object_; }
  template <class T>
  void field(MemberName key, const T& value) {
    object_[std::string(key.text())] = tree_value(value);
  }
  void tree(std::string_view key, nlohmann::json value) { object_[std::string(key)] = std::move(value); }
  template <class Fields>
  void object(std::string_view key, Fields&& fields) {
    nlohmann::json child = nlohmann::json::object();
    JsonTreeFields sink(child);
    fields(sink);
    object_[std::string(key)] = std::move(child);
  }
  template <class Items, class Fields>
  void objects(std::string_view key, const Items& items, Fields&& fields) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& item : items) {
      nlohmann::json child = nlohmann::json::object();
      JsonTreeFields sink(child);
      fields(sink, item);
      list.push_back(std::move(child));
    }
    object_[std::string(key)] = std::move(list);
  }
  template <class Items>
  void values(std::string_view key, const Items& items) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& item : items) list.push_back(tree_value(item));
    object_[std::string(key)] = std::move(list);
  }

 private:
  template <class T>
  static nlohmann::json tree_value(const T& value) {
    if constexpr (detail::kIsOptional<T>) {
      return value ? tree_value(*value) : nlohmann::json(nullptr);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, bool>) {
      return nlohmann::json(std::string(std::string_view(value)));
    } else {
      return nlohmann::json(value);
    }
  }

  nlohmann::json& object_;
};

class JsonTextFields {
 public:
  explicit JsonTextFields(JsonTextWriter& out) : out_(out) {}

  JsonTextFields& target() { return *this; }
  // Each member goes out in one step: key, value and comma behind one room check.
  template <class T>
  void field(MemberName key, const T& value) {
    if constexpr (detail::kIsOptional<T>) {
      if (value) {
        field(key, *value);
      } else {
        out_.member_literal(key, "null");
      }
    } else if constexpr (std::is_same_v<T, bool>) {
      out_.member_literal(key, value ? std::string_view("true") : std::string_view("false"));
    } else if constexpr (std::is_floating_point_v<T>) {
      out_.member(key, static_cast<double>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
      out_.member_integer(key, static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
      out_.member_integer(key, static_cast<std::int64_t>(value));
    } else {
      out_.member(key, std::string_view(value));
    }
  }
  void tree(std::string_view key, const nlohmann::json& value) {
    out_.key(key);
    out_.value(value);
  }
  // A literal key opens its member in one step; a key known only at run time is scanned for escapes.
  template <class Fields>
  void object(MemberName key, Fields&& fields) {
    out_.member_open(key, '{');
    fields(*this);
    out_.end_object();
  }
  template <class Key, class Fields>
    requires std::same_as<Key, std::string_view>
  void object(Key key, Fields&& fields) {
    out_.key(key);
    out_.begin_object();
    fields(*this);
    out_.end_object();
  }
  template <class Items, class Fields>
  void objects(MemberName key, const Items& items, Fields&& fields) {
    out_.member_open(key, '[');
    each_object(items, fields);
  }
  template <class Key, class Items, class Fields>
    requires std::same_as<Key, std::string_view>
  void objects(Key key, const Items& items, Fields&& fields) {
    out_.key(key);
    out_.begin_array();
    each_object(items, fields);
  }
  template <class Items>
  void values(MemberName key, const Items& items) {
    out_.member_open(key, '[');
    for (const auto& item : items) put(item);
    out_.end_array();
  }

 private:
  template <class Items, class Fields>
  void each_object(const Items& items, Fields& fields) {
    for (const auto& item : items) {
      out_.begin_object();
      fields(*this, item);
      out_.end_object();
    }
    out_.end_array();
  }
  template <class T>
  void put(const T& value) {
    if constexpr (detail::kIsOptional<T>) {
      if (value) {
        put(*value);
      } else {
        out_.null();
      }
    } else if constexpr (std::is_same_v<T, bool>) {
      out_.boolean(value);
    } else if constexpr (std::is_floating_point_v<T>) {
      out_.number(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
      out_.number(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
      out_.number(static_cast<std::int64_t>(value));
    } else {
      out_.string(std::string_view(value));
    }
  }

  JsonTextWriter& out_;
};

// Compact JSON text. Object keys keep the tree's order (byte order for nlohmann::json, insertion
// order for ordered_json); doubles go through format_number; a non-finite double is null.
std::string write_json(const nlohmann::json& value);
std::string write_json(const nlohmann::ordered_json& value);

}  // namespace benthorix::engine::core
