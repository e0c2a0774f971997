/*
 * Turns a failed read into a ReadError with a kind and a finished message. The public constructors
 * format their text and pass it to one local helper, which wraps it for return as a failed result.
 * Wrong types and values are described by found_value_text, and the choices for an unknown variant
 * by variant_list_text.
 */
#include "engine/input/read_error.hpp"

#include <fmt/format.h>

#include "engine/core/number_format.hpp"
#include "engine/core/quantity.hpp"

namespace benthorix::engine::input {
namespace {

std::unexpected<ReadError> error(ReadErrorKind kind, std::string message) {
  return std::unexpected(ReadError{kind, std::move(message)});
}

}  // namespace

std::string found_value_text(const nlohmann::json& found) {
  using Type = nlohmann::json::value_t;
  // There is no default label, so a compiler that checks enum switches can point out a value type
  // that is not handled.
  switch (found.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return fmt::format("boolean `{}`", found.get<bool>());
    case Type::number_integer:
      return fmt::format("integer `{}`", found.get<std::int64_t>());
    // The parser stores non-negative integers as unsigned, so they need their own case:
    // 18446744073709551615 would not fit the signed read above.
    case Type::number_unsigned:
      return fmt::format("integer `{}`", found.get<std::uint64_t>());
    case Type::number_float:
      return fmt::format("floating point `{}`", core::format_number(found.get<double>()));
    case Type::string:
      // Borrows the stored string by reference, so only the quoted text is built.
      return "string " + core::quoted(found.get_ref<const std::string&>());
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
    // Leaves the switch for the final return, which words it like null.
    case Type::discarded:
      break;
  }
  return "null";
}

std::string variant_list_text(std::span<const std::string_view> names) {
  // The wording depends on the count so that it reads on after "expected". Three or more names go
  // on to the loop below.
  switch (names.size()) {
    case 0:
      return "there are no variants";
    case 1:
      return fmt::format("`{}`", names[0]);
    case 2:
      return fmt::format("`{}` or `{}`", names[0], names[1]);
    default:
      break;
  }
  std::string text = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The comma goes before each name but the first, so none trails at the end.
    if (i > 0) text += ", ";
    text += fmt::format("`{}`", names[i]);
  }
  return text;
}

std::unexpected<ReadError> invalid_type(const nlohmann::json& found, std::string_view expectation) {
  return error(ReadErrorKind::InvalidType,
               fmt::format("invalid type: {}, expected {}", found_value_text(found), expectation));
}

// For a value of an accepted type that is out of range, such as index 9 where three variants
// exist.
std::unexpected<ReadError> invalid_value(const nlohmann::json& found, std::string_view expectation) {
  return error(ReadErrorKind::InvalidValue,
               fmt::format("invalid value: {}, expected {}", found_value_text(found), expectation));
}

// What count means is up to the caller: an array that ends early gives the index of the first
// element it lacks, and one that is too long gives the elements it holds.
std::unexpected<ReadError> invalid_length(std::size_t count, std::string_view expectation) {
  return error(ReadErrorKind::InvalidLength, fmt::format("invalid length {}, expected {}", count, expectation));
}

std::unexpected<ReadError> missing_field(std::string_view key) {
  return error(ReadErrorKind::MissingField, fmt::format("missing field `{}`", key));
}

std::unexpected<ReadError> duplicate_field(std::string_view key) {
  return error(ReadErrorKind::DuplicateField, fmt::format("duplicate field `{}`", key));
}

std::unexpected<ReadError> unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  return error(ReadErrorKind::UnknownVariant,
               fmt::format("unknown variant `{}`, expected {}", name, variant_list_text(names)));
}

}  // namespace benthorix::engine::input
