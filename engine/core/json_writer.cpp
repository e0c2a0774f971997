#include "engine/core/json_writer.hpp"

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

bool all_plain(std::string_view text) {
  for (const char c : text) {
    if (!is_plain(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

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

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet appended
  std::size_t i = 0;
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
      out.append(text.data() + run, i - run);
      out += "\xEF\xBF\xBD";
      i += sequence.length;
      run = i;
      continue;
    }
    out.append(text.data() + run, i - run);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
    ++i;
    run = i;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void JsonTextWriter::key(std::string_view name) {
  if (!all_plain(name)) {
    if (needs_comma()) out_ += ',';
    append_json_string(out_, name);
    out_ += ':';
    return;
  }
  append(name.size() + 3, [&](char* at) {
    *at++ = '"';
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    *at++ = '"';
    *at++ = ':';
    return at;
  });
}

void JsonTextWriter::string(std::string_view text) {
  if (!all_plain(text)) {
    if (needs_comma()) out_ += ',';
    append_json_string(out_, text);
    return;
  }
  append(text.size() + 2, [&](char* at) {
    *at++ = '"';
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '"';
    return at;
  });
}

void JsonTextWriter::punctuate(char bracket) {
  append(1, [&](char* at) {
    *at++ = bracket;
    return at;
  });
}

void JsonTextWriter::literal(std::string_view text) {
  append(text.size(), [&](char* at) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  });
}

void JsonTextWriter::number(double value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  append(kNumberTextMax, [&](char* at) { return write_number(at, value); });
}

void JsonTextWriter::number(std::uint64_t value) {
  append(24, [&](char* at) { return std::to_chars(at, at + 24, value).ptr; });
}

void JsonTextWriter::number(std::int64_t value) {
  append(24, [&](char* at) { return std::to_chars(at, at + 24, value).ptr; });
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
