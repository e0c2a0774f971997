#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/input/read_error.hpp"

// Readers of single JSON values of the plan input. Each takes one value of the tree and returns
// what it holds or the reader error of its kind. Readers test JSON types only, never ranges.
// A reader is any function `ReadResult<T>(const nlohmann::json&)`; the templates below compose them.
namespace benthorix::engine::input {

// Any JSON number, an integer taken as the nearest double; else invalid type, expected "f64".
ReadResult<double> read_f64(const nlohmann::json& value);

// A JSON integer in [0, 4294967295]. A negative or larger integer is an invalid value, anything
// else (2.0, 1e3 included) an invalid type; both expect "u32".
ReadResult<std::uint32_t> read_u32(const nlohmann::json& value);

// A JSON integer in [0, 255] (a byte); else as read_u32, expecting "u8".
ReadResult<std::uint8_t> read_u8(const nlohmann::json& value);

// A JSON integer in [0, 18446744073709551615]; else as read_u32, expecting "u64".
ReadResult<std::uint64_t> read_u64(const nlohmann::json& value);

// A non-negative JSON integer (a position in a list). A negative integer is an invalid value,
// anything else an invalid type; both expect "usize".
ReadResult<std::uint64_t> read_usize(const nlohmann::json& value);

// A JSON string; else invalid type, expected "a string".
ReadResult<std::string> read_string(const nlohmann::json& value);

// true or false; else invalid type, expected "a boolean".
ReadResult<bool> read_bool(const nlohmann::json& value);

// Null as absent, else read_usize: the optional count of the plan configuration.
ReadResult<std::optional<std::uint64_t>> deserialize_optional_count(const nlohmann::json& value);

// The value type T of a reader returning ReadResult<T>.
template <auto Reader>
using reader_value_t = typename std::invoke_result_t<decltype(Reader), const nlohmann::json&>::value_type;

// Null as absent, any other value through Reader: an optional field.
template <auto Reader>
ReadResult<std::optional<reader_value_t<Reader>>> read_optional(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<reader_value_t<Reader>>();
  auto read = Reader(value);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::optional<reader_value_t<Reader>>(std::move(*read));
}

// A JSON array read element by element with Reader, stopping at the first failing element;
// anything else is an invalid type, expected "a sequence".
template <auto Reader>
ReadResult<std::vector<reader_value_t<Reader>>> read_list(const nlohmann::json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<reader_value_t<Reader>> list;
  list.reserve(value.size());
  for (const auto& element : value) {
    auto read = Reader(element);
    if (!read) return std::unexpected(std::move(read.error()));
    list.push_back(std::move(*read));
  }
  return list;
}

}  // namespace benthorix::engine::input
