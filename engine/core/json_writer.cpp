#include "engine/core/json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/number_format.hpp"

namespace benthorix::engine::core {
namespace {

// Length of the valid UTF-8 sequence that starts text[at] with the lead byte `lead` (>= 0x80), or
// the length of its longest valid prefix with `valid` false. The ranges exclude overlong forms,
// surrogates and code points above U+10FFFF.
struct Utf8Sequence {
  std::size_t length;
  bool valid;
};

Utf8Sequence utf8_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return {i, false};
    const unsigned char next = byte(at + i);
    if (next < low || next > high) return {i, false};
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

constexpr char kHex[] = "0123456789abcdef";

// A byte that stands for itself inside a JSON string: printable ASCII but the quote and the backslash.
constexpr bool is_plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

template <class Json>
void write_tree(JsonTextWriter& out, const Json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary:
      out.null();
      break;
    case nlohmann::json::value_t::boolean:
      out.boolean(value.template get<bool>());
      break;
    case nlohmann::json::value_t::number_integer:
      out.number(value.template get<std::int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      out.number(value.template get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      out.number(value.template get<double>());
      break;
    case nlohmann::json::value_t::string:
      out.string(value.template get_ref<const typename Json::string_t&>());
      break;
    case nlohmann::json::value_t::array:
      out.begin_array();
      for (const auto& item : value) write_tree(out, item);
      out.end_array();
      break;
    case nlohmann::json::value_t::object:
      out.begin_object();
      for (const auto& [key, item] : value.items()) {
        out.key(key);
        write_tree(out, item);
      }
      out.end_object();
      break;
  }
}

// Bytes that the JSON string of an n-byte text can take at most: each byte may become a \u00xx
// escape (six), plus the quotes.
constexpr std::size_t json_string_room(std::size_t size) { return 6 * size + 2; }

// Writes `text` as a JSON string at `at`, which has json_string_room(text.size()) bytes of room,
// and returns the end.
char* write_json_string(char* at, std::string_view text) {
  *at++ = '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  const auto copy_run = [&] {
    std::memcpy(at, text.data() + run, i - run);
    at += i - run;
  };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_plain(c)) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const Utf8Sequence sequence = utf8_sequence(text, i);
      if (sequence.valid) {
        i += sequence.length;
        continue;
      }
      copy_run();
      std::memcpy(at, "\xEF\xBF\xBD", 3);
      at += 3;
      i += sequence.length;
      run = i;
      continue;
    }
    copy_run();
    *at++ = '\\';
    switch (c) {
      case '"': *at++ = '"'; break;
      case '\\': *at++ = '\\'; break;
      case '\b': *at++ = 'b'; break;
      case '\t': *at++ = 't'; break;
      case '\n': *at++ = 'n'; break;
      case '\f': *at++ = 'f'; break;
      case '\r': *at++ = 'r'; break;
      default: {
        const char escape[] = {'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        std::memcpy(at, escape, sizeof escape);
        at += sizeof escape;
      }
    }
    ++i;
    run = i;
  }
  copy_run();
  *at++ = '"';
  return at;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  const std::size_t size = out.size();
  out.resize_and_overwrite(size + json_string_room(text.size()), [&](char* data, std::size_t) {
    return static_cast<std::size_t>(write_json_string(data + size, text) - data);
  });
}

void JsonTextWriter::grow(std::size_t bytes) {
  const std::size_t used = this->used();
  // At least doubled, so that a text of unknown size grows the buffer a few times only.
  const std::size_t size = std::max(used + bytes, 2 * buffer_.size());
  // The bytes past the text are written before they are read; resize_and_overwrite leaves them as they are.
  buffer_.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
  at_ = buffer_.data() + used;
  limit_ = buffer_.data() + buffer_.size();
}

void JsonTextWriter::key(std::string_view name) {
  if (!is_plain_text(name)) {
    append(json_string_room(name.size()) + 1, false, [&](char* at) {
      at = write_json_string(at, name);
      *at++ = ':';
      return at;
    });
    return;
  }
  append(name.size() + 3, false, [&](char* at) {
    *at++ = '"';
    detail::copy_text(at, name.data(), name.size());
    at += name.size();
    *at++ = '"';
    *at++ = ':';
    return at;
  });
}

void JsonTextWriter::string(std::string_view text) {
  if (!is_plain_text(text)) {
    append(json_string_room(text.size()), true, [&](char* at) { return write_json_string(at, text); });
    return;
  }
  append(text.size() + 2, true, [&](char* at) {
    *at++ = '"';
    detail::copy_text(at, text.data(), text.size());
    at += text.size();
    *at++ = '"';
    return at;
  });
}

void JsonTextWriter::number(double value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  append(kNumberTextMax, true, [&](char* at) { return numbers_.write(at, value); });
}

void JsonTextWriter::member_escaped(std::string_view key, std::string_view text) {
  append(key.size() + 3 + json_string_room(text.size()), true,
         [&](char* at) { return write_json_string(write_member_name(at, key), text); });
}

void JsonTextWriter::number(std::uint64_t value) {
  append(24, true, [&](char* at) { return std::to_chars(at, at + 24, value).ptr; });
}

void JsonTextWriter::number(std::int64_t value) {
  append(24, true, [&](char* at) { return std::to_chars(at, at + 24, value).ptr; });
}

void JsonTextWriter::member_integer(MemberName name, std::uint64_t value) {
  append(name.text().size() + 3 + 24, true, [&](char* at) {
    char* const digits = write_member_name(at, name.text());
    return std::to_chars(digits, digits + 24, value).ptr;
  });
}

void JsonTextWriter::member_integer(MemberName name, std::int64_t value) {
  append(name.text().size() + 3 + 24, true, [&](char* at) {
    char* const digits = write_member_name(at, name.text());
    return std::to_chars(digits, digits + 24, value).ptr;
  });
}

void JsonTextWriter::value(const nlohmann::json& tree) { write_tree(*this, tree); }

void JsonTextWriter::value(const nlohmann::ordered_json& tree) { write_tree(*this, tree); }

std::string write_json(const nlohmann::json& value) {
  JsonTextWriter out;
  out.value(value);
  return out.take();
}

std::string write_json(const nlohmann::ordered_json& value) {
  JsonTextWriter out;
  out.value(value);
  return out.take();
}

}  // namespace benthorix::engine::core
