#include "engine/core/json_writer.hpp"

#include <cmath>

#include "engine/core/number_format.hpp"

namespace benthorix::engine::core {
namespace {

template <class Json>
void write_string(std::string& out, const typename Json::string_t& text) {
  // The library's escaping is standard; invalid UTF-8 is replaced rather than thrown on.
  out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <class Json>
void write_value(std::string& out, const Json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      out += "null";
      break;
    case nlohmann::json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      break;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(value.template get<std::int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(value.template get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_float: {
      const double number = value.template get<double>();
      if (std::isfinite(number)) {
        append_number(out, number);
      } else {
        out += "null";
      }
      break;
    }
    case nlohmann::json::value_t::string:
      write_string<Json>(out, value.template get_ref<const typename Json::string_t&>());
      break;
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        write_value(out, item);
      }
      out += ']';
      break;
    }
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += ',';
        first = false;
        write_string<Json>(out, key);
        out += ':';
        write_value(out, item);
      }
      out += '}';
      break;
    }
    case nlohmann::json::value_t::binary:
      out += "null";
      break;
  }
}

}  // namespace

std::string write_json(const nlohmann::json& value) {
  std::string out;
  write_value(out, value);
  return out;
}

std::string write_json(const nlohmann::ordered_json& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace benthorix::engine::core
