#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "shell/core/dispatch/invocation.hpp"

namespace benthorix::shell {

// "invalid args `{key}` for command `{command}`: {message}"
std::string wrap_arg_error(std::string_view key, std::string_view command, std::string_view message);

// The raw JSON value of argument `key`: nullptr when absent (or null) and optional; otherwise the
// unwrapped rule messages for bytes payloads and missing required keys.
std::expected<const nlohmann::json*, std::string> raw_arg(const Invocation& call, std::string_view key,
                                                           bool required);

// Message of a reader error: a plain string, or a record with a `message`.
inline const std::string& reader_message(const std::string& error) { return error; }
template <class Error>
  requires requires(const Error& e) { e.message; }
const std::string& reader_message(const Error& error) {
  return error.message;
}

// Reads a required argument with `reader` (json -> std::expected<T, E>); errors are wrapped.
template <class Reader>
auto read_arg(const Invocation& call, std::string_view key, Reader&& reader)
    -> std::expected<typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type, std::string> {
  auto raw = raw_arg(call, key, true);
  if (!raw) return std::unexpected(wrap_arg_error(key, call.command, raw.error()));
  auto value = reader(**raw);
  if (!value) return std::unexpected(wrap_arg_error(key, call.command, reader_message(value.error())));
  return std::move(*value);
}

// Reads an optional argument: absent and null are both nullopt.
template <class Reader>
auto read_optional_arg(const Invocation& call, std::string_view key, Reader&& reader)
    -> std::expected<std::optional<typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type>,
                     std::string> {
  using T = typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type;
  auto raw = raw_arg(call, key, false);
  if (!raw) return std::unexpected(wrap_arg_error(key, call.command, raw.error()));
  if (*raw == nullptr) return std::optional<T>();
  auto value = reader(**raw);
  if (!value) return std::unexpected(wrap_arg_error(key, call.command, reader_message(value.error())));
  return std::optional<T>(std::move(*value));
}

}  // namespace benthorix::shell
