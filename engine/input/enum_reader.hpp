#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "engine/input/read_error.hpp"

// The reading rule of enumerations without payloads: a JSON string naming the value, or an object
// whose single key is the name and whose value is null. Numbers are never accepted.
namespace benthorix::engine::input {

// The name an enumeration value gives, and the value under it in the object form (nullptr for
// the string form).
struct EnumName {
  std::string_view name;
  const nlohmann::json* payload = nullptr;
};

// The name of a string or one-key object. An object without or with several keys is an invalid
// value (found map, expected "map with a single key"); anything else an invalid type, expected
// "string or map".
ReadResult<EnumName> read_enum_name(const nlohmann::json& value);

// The position of `name` in `names`, compared byte for byte; else the unknown-variant error
// listing `names` in their order.
ReadResult<std::size_t> match_variant_name(std::string_view name, std::span<const std::string_view> names);

// Succeeds for no payload or a null one; else invalid type, expected "unit".
ReadStatus expect_unit_payload(const nlohmann::json* payload);

// The whole rule: name shape, then the name, then the payload. E's numbers are the positions in `names`.
template <class E, std::size_t N>
ReadResult<E> read_enum(const nlohmann::json& value, const std::array<std::string_view, N>& names) {
  const auto name = read_enum_name(value);
  if (!name) return std::unexpected(name.error());
  const auto index = match_variant_name(name->name, names);
  if (!index) return std::unexpected(index.error());
  if (auto unit = expect_unit_payload(name->payload); !unit) return std::unexpected(unit.error());
  return static_cast<E>(*index);
}

}  // namespace benthorix::engine::input
