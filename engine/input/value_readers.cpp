/*
 * Turns one JSON value into a number, string or flag, or into an error that names the expected
 * type. The number readers test for unsigned first, because the library's integer test is true for
 * unsigned values as well. Parsed negative integers thus reach the second branch, as do signed
 * values built in code. Floating point values match neither integer test, so 2.0 is an invalid
 * type for an integer reader.
 */
#include "engine/input/value_readers.hpp"

#include <limits>

namespace benthorix::engine::input {

ReadResult<double> read_f64(const nlohmann::json& value) {
  // Reading as unsigned keeps integers above the signed 64-bit range positive;
  // 18446744073709551615 becomes the nearest double, 2 to the power 64.
  if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
  if (value.is_number_float()) return value.get<double>();
  return invalid_type(value, "f64");
}

ReadResult<std::uint32_t> read_u32(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    // The check comes before the cast, which would turn 4294967296 into 0.
    if (n > std::numeric_limits<std::uint32_t>::max()) return invalid_value(value, "u32");
    return static_cast<std::uint32_t>(n);
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    // The limit is widened to 64 signed bits here, so negative numbers compare correctly.
    if (n < 0 || n > std::numeric_limits<std::uint32_t>::max()) return invalid_value(value, "u32");
    return static_cast<std::uint32_t>(n);
  }
  return invalid_type(value, "u32");
}

ReadResult<std::uint8_t> read_u8(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > 255) return invalid_value(value, "u8");
    return static_cast<std::uint8_t>(n);
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < 0 || n > 255) return invalid_value(value, "u8");
    return static_cast<std::uint8_t>(n);
  }
  return invalid_type(value, "u8");
}

ReadResult<std::uint64_t> read_u64(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    // No upper check is needed, since a non-negative signed 64-bit value fits.
    if (n < 0) return invalid_value(value, "u64");
    return static_cast<std::uint64_t>(n);
  }
  return invalid_type(value, "u64");
}

// Accepts the same values as read_u64; only the type named in the error differs.
ReadResult<std::uint64_t> read_usize(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < 0) return invalid_value(value, "usize");
    return static_cast<std::uint64_t>(n);
  }
  return invalid_type(value, "usize");
}

ReadResult<std::string> read_string(const nlohmann::json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

ReadResult<bool> read_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.get<bool>();
}

ReadResult<std::optional<std::uint64_t>> deserialize_optional_count(const nlohmann::json& value) {
  return read_optional<read_usize>(value);
}

}  // namespace benthorix::engine::input
