#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

// Errors of the plan input readers. A reader stops at the first failure and returns one of these;
// its message is the whole text a command hands back to its caller.
namespace benthorix::engine::input {

enum class ReadErrorKind : std::uint8_t {
  InvalidType,     // "invalid type: {found}, expected {expectation}"
  InvalidValue,    // "invalid value: {found}, expected {expectation}"
  InvalidLength,   // "invalid length {count}, expected {expectation}"
  MissingField,    // "missing field `{key}`"
  DuplicateField,  // "duplicate field `{key}`"
  UnknownVariant,  // "unknown variant `{name}`, expected {names}"
  Syntax,          // "{what} at line {line} column {column}", only from parsing text
};

struct ReadError {
  ReadErrorKind kind;
  std::string message;
  bool operator==(const ReadError&) const = default;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;
using ReadStatus = std::expected<void, ReadError>;

// How a found JSON value is named in a message: null, boolean `true`, integer `-1`,
// floating point `2.0` (through format_number), string "x" (escaped), sequence, map.
std::string found_value_text(const nlohmann::json& found);

// The names an unknown-variant error expects: `a`; `a` or `b`; one of `a`, `b`, `c`.
std::string variant_list_text(std::span<const std::string_view> names);

// The error constructors; each result converts to any ReadResult.
std::unexpected<ReadError> invalid_type(const nlohmann::json& found, std::string_view expectation);
std::unexpected<ReadError> invalid_value(const nlohmann::json& found, std::string_view expectation);
std::unexpected<ReadError> invalid_length(std::size_t count, std::string_view expectation);
std::unexpected<ReadError> missing_field(std::string_view key);
std::unexpected<ReadError> duplicate_field(std::string_view key);
std::unexpected<ReadError> unknown_variant(std::string_view name, std::span<const std::string_view> names);

}  // namespace benthorix::engine::input
